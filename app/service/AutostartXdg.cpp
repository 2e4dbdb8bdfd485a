/*
 * Turns autostart on or off on Linux with a desktop entry file under the user's config directory;
 * the file's presence alone means on. The Exec line is quoted by the desktop-entry argument rules
 * and then escaped a second time for the file's string syntax. apply either writes the entry
 * atomically or removes it.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>

#include "app/service/Autostart.h"

namespace autostart {

QString entryPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/morrigalstane.desktop");
}

// An argument is left bare when it is non-empty and has no reserved character. Otherwise it is put
// in double quotes, with a backslash before each ", `, $ and \. Example: /opt/my app becomes
// "/opt/my app".
QString execArgument(const QString& argument) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty argument counts as not plain, so it comes out as "" and is still an argument.
    const bool plain =
        !argument.isEmpty() && std::none_of(argument.begin(), argument.end(),
                                            [](QChar c) { return reserved.contains(c); });
    if (plain) {
        return argument;
    }
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') {
            quoted += u'\\';
        }
        quoted += c;
    }
    return quoted + u'"';
}

QByteArray desktopEntry(const QString& program) {
    // The Exec value is a string of the desktop entry format too, whose own
    // escapes double each backslash; "%" would start a field code.
    QString exec = execArgument(program) + QStringLiteral(" --minimized");
    // Example: a path a$b is first quoted as "a\$b", then written as "a\\$b" in the file; a %
    // becomes %%.
    exec.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("%%"));
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Morrigalstane\n"
           "Comment=Voice-activated recorder, started with the session\n"
           "Exec=" +
           exec.toUtf8() +
           "\n"
           "Icon=morrigalstane\n"
           "Terminal=false\n"
           "NoDisplay=true\n"
           "X-GNOME-Autostart-enabled=true\n";
}

// On means a regular file is at the path, whatever it contains.
bool isOn() {
    return QFileInfo(entryPath()).isFile();
}

bool apply(bool on, const QString& program, QString* error) {
    const QString path = entryPath();
    // Turning autostart off when no file exists succeeds.
    if (!on) {
        QFile file(path);
        if (file.exists() && !file.remove()) {
            *error = file.errorString();
            return false;
        }
        return true;
    }
    // The autostart directory may not exist yet.
    if (!QDir().mkpath(QFileInfo(path).path())) {
        *error = QStringLiteral("cannot create %1").arg(QFileInfo(path).path());
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failed
    // write leaves the old entry in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(desktopEntry(program)) < 0 ||
        !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace autostart
