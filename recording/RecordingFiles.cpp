#include "recording/RecordingFiles.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <mutex>

#include "library/SafeWrite.h"

namespace {

constexpr int kLetters = 25;  // a..y
constexpr int kTextCut = 10;

QString digitsOf(const QString& text) {
    QString out;
    for (QChar c : text.left(kTextCut)) {
        if (c >= u'0' && c <= u'9') {
            out.append(c);
        }
    }
    return out;
}

void putLe32(QByteArray& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.append(static_cast<char>((v >> (8 * i)) & 0xff));
    }
}

void putLe16(QByteArray& out, uint16_t v) {
    out.append(static_cast<char>(v & 0xff));
    out.append(static_cast<char>(v >> 8));
}

// The names this process gave recordings in a folder during the latest
// second: the other channel's recording of the same second then takes a
// letter at once, without first trying and checking the taken name. The
// link that names a file still refuses any taken name, so this only saves
// calls; a name it does not know is checked on the disk.
class RecentNames {
public:
    bool has(const QString& folder, const QString& name) {
        std::lock_guard lock(mutex_);
        return folder == folder_ && names_.contains(name);
    }
    void add(const QString& folder, const QString& name) {
        std::lock_guard lock(mutex_);
        const QString second = secondOf(name);
        if (folder != folder_ || second != second_) {
            folder_ = folder;
            second_ = second;
            names_.clear();
        }
        names_.append(name);
    }

private:
    // "20240517-140327" of that name and of those made from it ("...a.wav",
    // "...-2.wav").
    static QString secondOf(const QString& name) {
        qsizetype end = name.indexOf(u'-') + 1;
        while (end < name.size() && name[end].isDigit()) {
            ++end;
        }
        return name.left(end);
    }

    std::mutex mutex_;
    QString folder_;
    QString second_;
    QStringList names_;
};

RecentNames& recentNames() {
    static RecentNames names;
    return names;
}

}  // namespace

RandomSource systemRandom() {
    return [](int bound) { return static_cast<int>(QRandomGenerator::global()->bounded(bound)); };
}

QString plainRecordFileName(const QString& date, const QString& time, const QString& suffix) {
    return digitsOf(date) + u'-' + digitsOf(time) + suffix;
}

QString recordSuffix(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot < 0 ? QStringLiteral(".wav") : fileName.mid(dot);
}

QString MakeRecordFileName(const QString& date, const QString& time, const QString& folder,
                           const RandomSource& random, const QString& suffix) {
    const QDir dir(folder);
    const QString base = digitsOf(date) + u'-' + digitsOf(time);
    const auto taken = [&](const QString& name) {
        return recentNames().has(folder, name) || QFileInfo::exists(dir.filePath(name));
    };
    const QString plain = base + suffix;
    if (!taken(plain)) {
        return plain;
    }
    const int first = random(kLetters);
    for (int i = 0; i < kLetters; ++i) {
        const QChar letter(u'a' + (first + i) % kLetters);
        const QString name = base + letter + suffix;
        if (!taken(name)) {
            return name;
        }
    }
    for (int n = 2;; ++n) {
        const QString name = base + u'-' + QString::number(n) + suffix;
        if (!taken(name)) {
            return name;
        }
    }
}

QByteArray wavHeader(uint32_t n) {
    QByteArray h;
    h.reserve(44);
    h.append("RIFF");
    putLe32(h, 36 + n);
    h.append("WAVE");
    h.append("fmt ");
    putLe32(h, 16);
    putLe16(h, 1);     // PCM
    putLe16(h, 1);     // one channel
    putLe32(h, 8000);  // samples per second
    putLe32(h, 8000);  // bytes per second
    putLe16(h, 1);     // bytes per frame
    putLe16(h, 8);     // bits per sample
    h.append("data");
    putLe32(h, n);
    return h;
}

bool renameToFreeName(const QByteArray& from, const QString& folder, QString& fileName,
                      const QString& date, const QString& time, const RandomSource& random,
                      QString* error, const NameCheck& beforeEach) {
    // The rename itself refuses a taken name (another recording of the same
    // second, or another program's file); a few fresh choices settle that.
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (beforeEach && !beforeEach(fileName, error)) {
            return false;
        }
        const QByteArray to = QFile::encodeName(QDir(folder).filePath(fileName));
        if (safewrite::renameNoReplace(from, to) == 0) {
            recentNames().add(folder, fileName);
            return true;
        }
        if (errno != EEXIST) {
            if (error) {
                *error = safewrite::systemError("cannot rename file");
            }
            return false;
        }
        fileName = MakeRecordFileName(date, time, folder, random, recordSuffix(fileName));
    }
    if (error) {
        *error = QStringLiteral("no free file name");
    }
    return false;
}

namespace {

enum class Named { Yes, No, Unsupported };

// Writes the file unnamed and links it in under a free name: one directory
// entry made, none renamed or removed.
Named writeUnnamed(const QString& folder, QString& fileName, const QString& date,
                   const QString& time, safewrite::Parts parts, const RandomSource& random,
                   QString* error, bool syncToDisk) {
    const int fd = safewrite::openUnnamed(QFile::encodeName(folder));
    if (fd < 0) {
        return Named::Unsupported;
    }
    if (!safewrite::writeParts(fd, parts) || (syncToDisk && !safewrite::syncData(fd))) {
        if (error) {
            *error = safewrite::systemError("cannot write file");
        }
        ::close(fd);
        return Named::No;
    }
    if (recentNames().has(folder, fileName)) {
        fileName = MakeRecordFileName(date, time, folder, random, recordSuffix(fileName));
    }
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QByteArray to = QFile::encodeName(QDir(folder).filePath(fileName));
        if (safewrite::linkUnnamed(fd, to) == 0) {
            ::close(fd);
            recentNames().add(folder, fileName);
            return Named::Yes;
        }
        if (errno != EEXIST) {
            // No /proc to name it through, or a file system without links:
            // the temporary file's way gives the answer.
            ::close(fd);
            return Named::Unsupported;
        }
        fileName = MakeRecordFileName(date, time, folder, random, recordSuffix(fileName));
    }
    ::close(fd);
    if (error) {
        *error = QStringLiteral("no free file name");
    }
    return Named::No;
}

}  // namespace

namespace {

bool writeWhole(const QString& folder, QString& fileName, const QString& date,
                const QString& time, safewrite::Parts parts, const RandomSource& random,
                QString* error, bool syncToDisk) {
    switch (writeUnnamed(folder, fileName, date, time, parts, random, error, syncToDisk)) {
        case Named::Yes:
            return true;
        case Named::No:
            return false;
        case Named::Unsupported:
            break;
    }
    const auto sync = syncToDisk ? safewrite::Sync::Yes : safewrite::Sync::No;
    const QByteArray temp = safewrite::writeTemporary(
        QFile::encodeName(QDir(folder).filePath(plainRecordFileName(date, time))), parts, error,
        sync);
    if (temp.isEmpty()) {
        return false;
    }
    if (!renameToFreeName(temp, folder, fileName, date, time, random, error)) {
        ::unlink(temp.constData());
        return false;
    }
    return true;
}

}  // namespace

bool writeRecordingFile(const QString& folder, QString& fileName, const QString& date,
                        const QString& time, const QByteArray& samples, const RandomSource& random,
                        QString* error, bool syncToDisk) {
    const QByteArray header = wavHeader(static_cast<uint32_t>(samples.size()));
    return writeWhole(folder, fileName, date, time, {header, samples}, random, error, syncToDisk);
}

bool writeEncodedFile(const QString& folder, QString& fileName, const QString& date,
                      const QString& time, const QByteArray& file, const RandomSource& random,
                      QString* error, bool syncToDisk) {
    return writeWhole(folder, fileName, date, time, {file}, random, error, syncToDisk);
}
