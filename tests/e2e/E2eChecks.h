#pragma once
// Checks shared by the end-to-end tests: a kept recording as the library
// lists it and as its file holds it, found again in the sound that was played.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>

#include "tests/e2e/E2eFiles.h"

namespace e2e {

// The texts the library stores, as GB18030 bytes spelled out (so a wrong
// encoding on both sides cannot agree).
inline const QByteArray kLeftText("\xD7\xF3");          // 左
inline const QByteArray kRightText("\xD3\xD2");         // 右
inline const QByteArray kMonoText("\xB5\xA5\xC9\xF9");  // 单声
inline const QByteArray kNotListenedText("\xB7\xF1");   // 否

struct Kept {
    LibraryEntry entry;
    QString name;
    QByteArray samples;
    std::optional<int> offset;  // where it lies in the sound played
    int start() const { return offset.value_or(-1); }
    int end() const { return offset.value_or(-1) + static_cast<int>(samples.size()); }
    QDateTime startedAt() const {
        return QDateTime::fromString(fromGb(entry[1]) + ' ' + fromGb(entry[2]),
                                     "yyyy-MM-dd HH:mm:ss");
    }
};

// The library's entries with their files, each checked as a whole: a plain
// name made of the start date's and time's digits (a letter a..y when the
// plain name was taken), the canonical WAV file, the channel and listened
// texts, an empty mark and comment, a length text that fits the samples,
// and a start time within [from, to].
inline std::vector<Kept> keptRecordings(const QString& records, const QByteArray& soundLeft,
                                        const QByteArray& soundRight, const QDateTime& from,
                                        const QDateTime& to) {
    std::vector<Kept> kept;
    QString why;
    const auto entries = readLibrary(QDir(records).filePath("database.dat"), &why);
    EXPECT_TRUE(entries.has_value()) << why.toStdString();
    if (!entries) {
        return kept;
    }
    static const QRegularExpression date(R"(^(\d{4})-(\d{2})-(\d{2})$)");
    static const QRegularExpression time(R"(^(\d{2}):(\d{2}):(\d{2})$)");
    static const QRegularExpression length(R"(^(\d{2}):(\d{2}):(\d{2})$)");
    for (const LibraryEntry& e : *entries) {
        Kept k{e, fromGb(e[0]), {}, {}};
        SCOPED_TRACE(k.name.toStdString());
        const auto d = date.match(fromGb(e[1]));
        const auto t = time.match(fromGb(e[2]));
        EXPECT_TRUE(d.hasMatch() && t.hasMatch())
            << fromGb(e[1]).toStdString() << ' ' << fromGb(e[2]).toStdString();
        const QString base = d.captured(1) + d.captured(2) + d.captured(3) + '-' + t.captured(1) +
                             t.captured(2) + t.captured(3);
        EXPECT_TRUE(QRegularExpression("^" + base + "[a-y]?\\.wav$").match(k.name).hasMatch());
        EXPECT_TRUE(k.startedAt() >= from.addSecs(-1) && k.startedAt() <= to.addSecs(1))
            << k.startedAt().toString(Qt::ISODate).toStdString();
        EXPECT_TRUE(e[3] == kLeftText || e[3] == kRightText || e[3] == kMonoText)
            << e[3].toHex().toStdString();
        EXPECT_EQ(e[5], kNotListenedText);
        EXPECT_TRUE(e[6].isEmpty());
        EXPECT_TRUE(e[7].isEmpty());

        const auto samples = readRecording(QDir(records).filePath(k.name), &why);
        EXPECT_TRUE(samples.has_value()) << why.toStdString();
        k.samples = samples.value_or(QByteArray());
        // The length text is whole seconds since the start, refreshed once a
        // second while the recording runs.
        const auto l = length.match(fromGb(e[4]));
        EXPECT_TRUE(l.hasMatch()) << fromGb(e[4]).toStdString();
        const double seconds =
            l.captured(1).toInt() * 3600 + l.captured(2).toInt() * 60 + l.captured(3).toInt();
        const double sampleSeconds = double(k.samples.size()) / kRate;
        EXPECT_GE(seconds, sampleSeconds - 2) << fromGb(e[4]).toStdString();
        EXPECT_LE(seconds, sampleSeconds + 1) << fromGb(e[4]).toStdString();

        k.offset = locate(k.samples, e[3] == kRightText ? soundRight : soundLeft);
        EXPECT_TRUE(k.offset.has_value()) << "the recording is not found in the sound played";
        kept.push_back(k);
    }
    return kept;
}

}  // namespace e2e
