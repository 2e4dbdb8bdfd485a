/*
 * Builds a ChannelController for tests from parts a test drives and inspects: a clock whose tick
 * the test sets, a fixed date and time, a view that stores each level, lamp, button, elapsed text,
 * error and note it is given, and a sink that keeps the added entries and counts saves.
 * RecordingRig owns these parts and hands them to the controller by reference when it is built.
 * feed sets the clock, builds a left and a right buffer, keeps copies in sentL and sentR, and
 * passes them either as separate channels or as interleaved frames. fileBytes and wavFiles then
 * read what reached the temporary directory.
 */
#pragma once
// A channel controller over a hand-driven clock, a fixed date, a view that
// remembers what it was told and a sink that remembers what was kept.
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <cstdint>
#include <ostream>
#include <vector>

#include "recording/ChannelController.h"
#include "recording/Clock.h"

// Readable test output for texts.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

class ManualClock : public Clock {
public:
    uint32_t now = 0;
    // Time moves only when a test, or feed, writes now.
    uint32_t tick() override { return now; }
};

class FixedDateTime : public DateTimeSource {
public:
    QDateTime at{QDate(2024, 5, 17), QTime(14, 3, 27)};
    QDateTime now() override { return at; }
};

class LogView : public RecordingView {
public:
    struct Button {
        bool visible = false;
        bool stop = false;
    };
    int32_t levelL = 0, levelR = 0;
    bool rightPresent = false;
    int levelCalls = 0;
    int chartPoint = -1;
    int32_t chartL = 0, chartR = 0;
    QString elapsed[2] = {"00:00:00", "00:00:00"};
    // elapsed keeps the last text per slot, while elapsedShown keeps every text in order.
    std::vector<QString> elapsedShown[2];
    Lamp lamp[2] = {Lamp::Hidden, Lamp::Hidden};
    Button button[2];
    bool controlsEnabled[2] = {true, true};
    std::vector<std::pair<QString, QString>> errors;
    std::vector<QString> notes;
    std::vector<std::pair<Slot, DroppedRecording>> dropped;
    std::function<void()> onError;  // lets a test misbehave inside the record path

    void showLevels(int32_t l, int32_t r, bool present) override {
        levelL = l;
        levelR = r;
        rightPresent = present;
        ++levelCalls;
    }
    void showChartPoint(int point, int32_t l, int32_t r) override {
        chartPoint = point;
        chartL = l;
        chartR = r;
    }
    void showElapsed(Slot s, const QString& text) override {
        elapsed[int(s)] = text;
        elapsedShown[int(s)].push_back(text);
    }
    void showLamp(Slot s, Lamp l) override { lamp[int(s)] = l; }
    void showRecordButton(Slot s, bool visible, bool stop) override {
        button[int(s)] = {visible, stop};
    }
    void setSlotControlsEnabled(Slot s, bool enabled) override {
        controlsEnabled[int(s)] = enabled;
    }
    void showDropped(Slot s, const DroppedRecording& d) override { dropped.emplace_back(s, d); }
    void showError(const QString& text, const QString& caption) override {
        // The error is stored before onError runs, so a callback already finds it in errors.
        errors.emplace_back(text, caption);
        if (onError) {
            onError();
        }
    }
    void showNote(const QString& text) override { notes.push_back(text); }
};

class MemorySink : public RecordingSink {
public:
    struct Entry {
        QString fileName, date, time, length;
        int channel;
    };
    std::vector<Entry> entries;
    int saves = 0;
    void AddEntry(const QString& f, const QString& d, const QString& t, const QString& l,
                  int c) override {
        entries.push_back({f, d, t, l, c});
    }
    // Nothing is written to disk, so tests check entries and the count of saves instead.
    void SaveDatabase() override { ++saves; }
};

struct RecordingRig {
    QTemporaryDir dir;
    ManualClock clock;
    FixedDateTime dateTime;
    LogView view;
    MemorySink sink;
    // Read through a lambda each time the controller asks, so a test can switch stereo between
    // feeds.
    bool stereo = true;
    bool interleaved = false;  // feed hands both channels over as interleaved frames
    // Returned by the random callback whatever its argument.
    int randomValue = 0;
    ChannelController c;

    // The controller gets references to clock, dateTime, view and sink and the path of dir. All of
    // these are declared above c, so they are built before it.
    explicit RecordingRig(uint32_t maxSamples = kMaxWavSamples, uint32_t journalAfter = 0,
                          const QLocale& locale = QLocale::c(), RecordingEncoder* encoder = nullptr)
        : c(ControllerContext{[this] { return stereo; }, clock, dateTime, view, sink, dir.path(),
                              [this](int) { return randomValue; }, DateTimeText(locale), maxSamples,
                              true, journalAfter, RecordingFormat{}, encoder}) {}
    // Counts the buffers made so far and is used to vary the quiet pattern and the position of the
    // peak.
    uint32_t sequence = 0;
    // Samples handed over so far, per channel, for checking file contents.
    std::vector<QByteArray> sentL, sentR;

    // A buffer of n samples at or below 128 with one sample of value `peak`
    // (none when n is 0); the quiet samples differ from buffer to buffer.
    QByteArray buffer(int peak, uint16_t n) {
        QByteArray b(n, '\0');
        for (int i = 0; i < n; ++i) {
            // Quiet samples run from 100 to 128, because (i * 7 + sequence) % 29 ranges from 0 to
            // 28.
            b[i] = static_cast<char>(100 + (i * 7 + sequence) % 29);
        }
        if (n > 0) {
            // The peak goes at index (sequence * 13) % n. For example, sequence 1 with n 500 puts
            // it at 13.
            b[(sequence * 13) % n] = static_cast<char>(peak);
        }
        ++sequence;
        return b;
    }

    // One capture buffer at the given tick.
    void feed(uint32_t tick, int peakL, int peakR = 128, uint16_t n = 500) {
        clock.now = tick;
        const QByteArray l = buffer(peakL, n);
        // Left is built before right, so each feed uses up two sequence numbers.
        const QByteArray r = buffer(peakR, n);
        sentL.push_back(l);
        sentR.push_back(r);
        if (interleaved) {
            // Frames alternate left and right: sample i of l goes to index 2i and sample i of r to
            // 2i+1, with n passed as the frame count.
            QByteArray frames(2 * n, '\0');
            for (int i = 0; i < n; ++i) {
                frames[2 * i] = l[i];
                frames[2 * i + 1] = r[i];
            }
            c.Audio1RecordFrames(reinterpret_cast<const uint8_t*>(frames.constData()), n);
            return;
        }
        // With stereo off only the left pointer is passed, yet r is still built and kept in sentR.
        c.Audio1Record(reinterpret_cast<const uint8_t*>(l.constData()),
                       stereo ? reinterpret_cast<const uint8_t*>(r.constData()) : nullptr, n);
    }

    // Buffers every `step` ms from `from` (inclusive) to `to` (exclusive).
    void feedRange(uint32_t from, uint32_t to, uint32_t step, int peakL, int peakR = 128) {
        // The second condition stops the loop when a step jumps past to, which t != to alone would
        // not do. For example, feedRange(0, 100, 30) feeds at 0, 30, 60 and 90, then stops at 120.
        for (uint32_t t = from; t != to && (t - from) < (to - from); t += step) {
            feed(t, peakL, peakR);
        }
    }

    // Joins sent[first] up to but not including sent[end], which rebuilds the samples handed over
    // in those feeds.
    QByteArray joined(const std::vector<QByteArray>& sent, size_t first, size_t end) const {
        QByteArray out;
        for (size_t i = first; i < end; ++i) {
            out.append(sent[i]);
        }
        return out;
    }

    QByteArray fileBytes(const QString& name) const {
        QFile f(QDir(dir.path()).filePath(name));
        // A missing or unreadable file gives an empty array instead of an error.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QStringList wavFiles() const {
        // Names come sorted, so the order is stable across runs.
        return QDir(dir.path()).entryList({"*.wav"}, QDir::Files, QDir::Name);
    }
};

// The level (p - 128) * 256 of peak p.
constexpr int32_t levelOf(int peak) {
    // For example, levelOf(128) is 0 and levelOf(255) is 127 * 256 = 32512.
    return (peak - 128) * 256;
}
