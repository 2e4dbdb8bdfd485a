// Windows: a value named after the program under the user's Run key.
#include <QDir>
#include <QSettings>

#include "app/service/Autostart.h"

namespace autostart {
namespace {

const char* const kRunKey = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char* const kValue = "Morrigalstane";

QString runKey() {
    return QString::fromLatin1(kRunKey);
}

}  // namespace

// The path is not a file: it is the registry key and the value name joined with a backslash, used
// to name the entry in error text.
QString entryPath() {
    return runKey() + u'\\' + QString::fromLatin1(kValue);
}

// Always quoted, so a path with spaces stays one argument of the command line.
QString execArgument(const QString& argument) {
    return u'"' + argument + u'"';
}

// On Windows this builds the Run value's command line: the quoted path with native separators,
// followed by --minimized.
QByteArray desktopEntry(const QString& program) {
    return (execArgument(QDir::toNativeSeparators(program)) + QStringLiteral(" --minimized"))
        .toUtf8();
}

// On whenever the value exists, whatever it holds.
bool isOn() {
    return QSettings(runKey(), QSettings::NativeFormat).contains(QString::fromLatin1(kValue));
}

bool apply(bool on, const QString& program, QString* error) {
    QSettings key(runKey(), QSettings::NativeFormat);
    if (on) {
        key.setValue(QString::fromLatin1(kValue), QString::fromUtf8(desktopEntry(program)));
    } else {
        key.remove(QString::fromLatin1(kValue));
    }
    // Flushes the change so that status() reports what happened in the registry.
    key.sync();
    if (key.status() != QSettings::NoError) {
        *error = QStringLiteral("cannot change %1").arg(entryPath());
        return false;
    }
    return true;
}

}  // namespace autostart
