#include "library/Library.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>

#include "library/SafeWrite.h"

namespace {

constexpr int kTextMax = 128;
constexpr int kFieldSize = 1 + kTextMax;
constexpr char kHeaderText[] = "Kestrowmalin, Inc. Morrigalstane. ";  // 34 bytes + 2 zero bytes

const char* const kChannelNames[] = {"左", "右", "单声"};
const char* const kNotListened = "否";

// Length of the GB18030 character starting at s[i]: 1, 2 or 4 bytes.
int gbCharLength(const QByteArray& s, int i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        return 1;
    }
    if (i + 1 < s.size()) {
        const auto b2 = static_cast<unsigned char>(s[i + 1]);
        if (b2 >= 0x30 && b2 <= 0x39) {
            return 4;
        }
    }
    return 2;
}

void putLe16(QByteArray& out, uint16_t v) {
    out.append(static_cast<char>(v & 0xff));
    out.append(static_cast<char>(v >> 8));
}

LibraryEntry entryFromBytes(const char* p) {
    LibraryEntry e;
    for (int f = 0; f < LibraryEntry::FieldCount; ++f) {
        const char* field = p + f * kFieldSize;
        // A length byte above 128 is garbage: take the whole field.
        const int len = std::min<int>(static_cast<unsigned char>(field[0]), kTextMax);
        e.fields[f] = QByteArray(field + 1, len);
    }
    return e;
}

void appendEntry(QByteArray& out, const LibraryEntry& e) {
    for (const QByteArray& text : e.fields) {
        const int len = std::min<int>(text.size(), kTextMax);
        out.append(static_cast<char>(len));
        out.append(text.constData(), len);
        out.append(kTextMax - len, '\0');
    }
}

}  // namespace

QString LibraryEntry::text(int field) const {
    return Library::decode(fields[field]);
}

void LibraryEntry::setText(int field, const QString& text) {
    fields[field] = Library::encode(text);
}

Library::Library(QString recordsDir) : recordsDir_(std::move(recordsDir)) {}

Library::~Library() = default;

bool Library::lockFolder(qint64* holderPid) {
    if (lock_) {
        return true;
    }
    auto lock = std::make_unique<QLockFile>(QDir(recordsDir_).filePath(".morrigalstane.lock"));
    lock->setStaleLockTime(0);  // only a dead holder's claim is stale, never an old one
    if (!lock->tryLock(0)) {
        if (holderPid) {
            QString host, app;
            *holderPid = 0;
            lock->getLockInfo(holderPid, &host, &app);
        }
        return false;
    }
    lock_ = std::move(lock);
    return true;
}

QString Library::databasePath() const {
    return QDir(recordsDir_).filePath(QStringLiteral("database.dat"));
}

bool Library::isPlainFileName(const QString& fileName) {
    return !fileName.isEmpty() && !fileName.contains(u'/') && !fileName.contains(u'\\') &&
           !fileName.contains(QStringLiteral("..")) && !fileName.contains(QChar(0));
}

QString Library::recordingPath(const QString& fileName) const {
    if (!isPlainFileName(fileName)) {
        return {};
    }
    return QDir(recordsDir_).filePath(fileName);
}

bool Library::LoadDatabase(QString* error) {
    entries_.clear();
    noteChanged();
    safewrite::removeLeftovers(recordsDir_);
    QFile file(databasePath());
    if (!file.exists()) {
        return true;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) {
            *error = file.errorString();
        }
        return false;
    }
    const QByteArray header = file.read(kHeaderSize);
    if (header.size() < kHeaderSize) {
        return true;  // too short to hold a count: empty library
    }
    const int count =
        static_cast<unsigned char>(header[36]) | (static_cast<unsigned char>(header[37]) << 8);
    entries_.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QByteArray raw = file.read(kEntrySize);
        if (raw.size() < kEntrySize) {
            break;  // stop at the last whole entry
        }
        entries_.push_back(entryFromBytes(raw.constData()));
    }
    return true;
}

void Library::DropMissingFiles() {
    for (LibraryEntry& e : entries_) {
        if (e.fields[LibraryEntry::FileName].isEmpty()) {
            continue;
        }
        // A name that is not a plain file name inside the records folder is
        // never looked up on disk; the entry is kept as it is.
        const QString path = recordingPath(e.text(LibraryEntry::FileName));
        if (path.isEmpty()) {
            continue;
        }
        if (!QFileInfo::exists(path)) {
            e.fields[LibraryEntry::FileName].clear();
        }
    }
    PurgeDeleted();
}

void Library::PurgeDeleted() {
    if (std::erase_if(entries_, [](const LibraryEntry& e) {
            return e.fields[LibraryEntry::FileName].isEmpty();
        }) > 0) {
        noteChanged();
    }
}

bool Library::AddEntry(const QString& fileName, const QString& date, const QString& time,
                       const QString& length, int channel) {
    if (entries_.size() >= static_cast<size_t>(kMaxEntries)) {
        return false;  // the count field cannot express more
    }
    LibraryEntry e;
    e.setText(LibraryEntry::FileName, fileName);
    e.setText(LibraryEntry::Date, date);
    e.setText(LibraryEntry::Time, time);
    e.setText(LibraryEntry::Channel, channelName(channel));
    e.setText(LibraryEntry::Length, length);
    e.setText(LibraryEntry::Listened, QString::fromUtf8(kNotListened));
    entries_.push_back(std::move(e));
    noteChanged();
    if (onEntryAdded) {
        onEntryAdded();
    }
    return true;
}

QByteArray Library::serialize() {
    QByteArray out;
    const auto count = static_cast<uint16_t>(std::min<size_t>(entries_.size(), kMaxEntries));
    out.reserve(kHeaderSize + kEntrySize * count);
    out.append(kHeaderText, sizeof(kHeaderText) - 1);
    out.append(2, '\0');
    putLe16(out, count);
    for (int i = 0; i < count; ++i) {
        entries_[i].fields[LibraryEntry::Mark].clear();  // marks live only in the grid
        appendEntry(out, entries_[i]);
    }
    return out;
}

bool Library::SaveDatabase(QString* error) {
    if (entries_.empty()) {
        return true;  // the file on disk stays as it is
    }
    // Written beside the old file and renamed over it, so a crash or a full
    // disk leaves the previous library whole.
    return safewrite::replaceFile(databasePath(), {serialize()}, error) ==
           safewrite::Result::Written;
}

QByteArray Library::encode(const QString& text) {
    QStringEncoder encoder("GB18030");
    const QByteArray all = encoder.encode(text);
    int cut = 0;
    while (cut < all.size()) {
        const int len = gbCharLength(all, cut);
        if (cut + len > kTextMax) {
            break;
        }
        cut += len;
    }
    return all.left(cut);
}

QString Library::decode(const QByteArray& bytes) {
    QStringDecoder decoder("GB18030");
    return decoder.decode(bytes);
}

QString Library::channelName(int channel) {
    if (channel < 0 || channel > 2) {
        return {};
    }
    return QString::fromUtf8(kChannelNames[channel]);
}
