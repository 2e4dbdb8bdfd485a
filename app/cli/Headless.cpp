/*
 * Runs the modes without a window: recording from a sound file (runInput), recording live from a
 * capture device (runLive) and listing devices. Both recording paths build a Run, which owns the
 * library, a ConsoleView that prints errors and counts dropped recordings, a ConsoleSink that
 * lists kept recordings and prints one stdout line for each, the ChannelController fed from the
 * audio callbacks, and the optional encoder, command and retention sweeper. Settings are read with
 * each given option taking the place of its setting, and the records folder is opened and locked
 * only after the input has opened. At the end recordings are finished, sweeps awaited and the
 * library saved before the summary is printed.
 */
#include "app/cli/Headless.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <optional>

#include "app/cli/RecorderStatus.h"
#include "app/cli/SignalPipe.h"
#include "app/cli/WebAccess.h"
#include "app/service/JournalLog.h"
#include "app/service/Reopener.h"
#include "app/service/ServiceNotifier.h"
#include "app/service/ServiceReporter.h"
#include "app/settings/RecorderSettings.h"
#include "app/settings/SettingsStore.h"
#include "audio/Audio.h"
#include "audio/DeviceNames.h"
#include "audio/platform/sim/SimMixer.h"
#include "audio/platform/sim/SimWave.h"
#include "audio/platform/sim/SoundFileSource.h"
#include "base/FolderSync.h"
#include "library/Library.h"
#include "library/Retention.h"
#include "recording/ChannelController.h"
#include "recording/Clock.h"
#include "recording/LibrarySink.h"
#include "recording/RecordingCommand.h"
#include "recording/RecordingEncoder.h"
#include "recording/RecordingJournal.h"
#include "recording/RecordsFolder.h"

namespace headless {
namespace {

// 0: the run went well; 1: it ran but had errors, a lost device or an interruption; 2: it refused
// to start.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitRefused = 2;
// runLive refuses a device above 9 even when more devices are present, and ignores a stored one
// above it.
constexpr int kHighestDeviceNumber = 9;  // higher numbers mean "the default device"

// `which` is the disambiguating comment that tells apart the one and many variants of the same
// source text.
QString shown(const char* text, const char* which = nullptr) {
    return QCoreApplication::translate("Headless", text, which);
}

// Indexed by channel number; showDropped clamps the channel into 0..2, so 5 shows as the last name
// and -1 as the first.
const char* const kChannelNames[] = {QT_TRANSLATE_NOOP("Headless", "左声道"),
                                     QT_TRANSLATE_NOOP("Headless", "右声道"),
                                     QT_TRANSLATE_NOOP("Headless", "单声道")};
const char* const kDroppedLine =
    QT_TRANSLATE_NOOP("Headless", "未保存%1从 %2 开始的录音：长 %3，短于最短长度 %4");
const char* const kDroppedCount = QT_TRANSLATE_NOOP("Headless", "%1 个录音短于 %2，未保存");
// QT_TRANSLATE_NOOP3 gives a source with its comment; each one/many pair shares a source, so only
// the comment lets a translation give the singular and the plural different forms.
struct TextWithComment {
    const char* source;
    const char* comment;
};
const TextWithComment kKeptOne = QT_TRANSLATE_NOOP3("Headless", "%1 个录音保存在 %2", "one");
const TextWithComment kKeptMany = QT_TRANSLATE_NOOP3("Headless", "%1 个录音保存在 %2", "many");
const char* const kNotListed =
    QT_TRANSLATE_NOOP("Headless", "其中 %1 个未列入 %2（下次启动时列入）：%3");
const char* const kManualNote[] = {
    QT_TRANSLATE_NOOP("Headless", "注意：左声道设为手动录音，不会录制该声道"),
    QT_TRANSLATE_NOOP("Headless", "注意：右声道设为手动录音，不会录制该声道")};
const char* const kCannotRecordFrom = QT_TRANSLATE_NOOP("Headless", "无法从 %1 录音：%2");
const char* const kProcessed = QT_TRANSLATE_NOOP("Headless", "已处理 %1 的%2声音；");
const char* const kTwoChannel = QT_TRANSLATE_NOOP("Headless", "双声道");
const char* const kOneChannel = QT_TRANSLATE_NOOP("Headless", "单声道");
const char* const kNoCaptureDevice = QT_TRANSLATE_NOOP("Headless", "没有录音设备");
const TextWithComment kDeviceOutOfRangeOne = QT_TRANSLATE_NOOP3(
    "Headless", "无法使用设备 %1：共有 %2 个录音设备（见 --list-devices）", "one");
const TextWithComment kDeviceOutOfRangeMany = QT_TRANSLATE_NOOP3(
    "Headless", "无法使用设备 %1：共有 %2 个录音设备（见 --list-devices）", "many");
const char* const kCannotRecordDevice =
    QT_TRANSLATE_NOOP("Headless", "无法从设备 %1（%2）录音：%3");
// clang-format off
const char* const kNoSoundHint = QT_TRANSLATE_NOOP("Headless", "声音服务器（PulseAudio 或 PipeWire）是否在运行？“morrigalstane --list-devices”列出录音设备，可用 --device N 选择其一。");
// clang-format on
const char* const kRecordingFrom =
    QT_TRANSLATE_NOOP("Headless", "正在从设备 %1（%2）%3录音，保存到 %4；按 Ctrl+C 停止");
const char* const kCannotSave = QT_TRANSLATE_NOOP("Headless", "无法保存 %1：%2");
const char* const kLibraryFull = QT_TRANSLATE_NOOP("Headless", "音频库已满：%1 未列入");
const char* const kDamagedCopied =
    QT_TRANSLATE_NOOP("Headless", "音频库文件与其条目数不符；原文件已复制到 %1，然后被替换");
const char* const kSavedBeside =
    QT_TRANSLATE_NOOP("Headless", "无法读取音频库文件；新条目保存在 %1");
const TextWithComment kRecoveredOne =
    QT_TRANSLATE_NOOP3("Headless", "恢复了 %1 个在 %2 中断的录音", "one");
const TextWithComment kRecoveredMany =
    QT_TRANSLATE_NOOP3("Headless", "恢复了 %1 个在 %2 中断的录音", "many");
const TextWithComment kListedOne =
    QT_TRANSLATE_NOOP3("Headless", "列入了 %1 个上次运行保存但未列入的录音", "one");
const TextWithComment kListedMany =
    QT_TRANSLATE_NOOP3("Headless", "列入了 %1 个上次运行保存但未列入的录音", "many");
const char* const kCannotRecover = QT_TRANSLATE_NOOP("Headless", "无法恢复 %1");
const char* const kNoVolume = QT_TRANSLATE_NOOP("Headless", "音频库已满，无法保留为分卷：%1");
const char* const kVolumeClosed =
    QT_TRANSLATE_NOOP("Headless", "音频库分卷已关闭：%1 个条目保存在 %2；开始新的音频库");
const char* const kCannotUseFolder = QT_TRANSLATE_NOOP("Headless", "无法使用录音文件夹 %1：%2");
const char* const kFolderInUse =
    QT_TRANSLATE_NOOP("Headless", "录音文件夹 %1 正被另一个 morrigalstane 使用（进程 %2）");
const char* const kCannotRead = QT_TRANSLATE_NOOP("Headless", "无法读取 %1：%2");
const char* const kCommandFailed = QT_TRANSLATE_NOOP("Headless", "录音后的命令：%1");
const char* const kOnlyProtectedLeft = QT_TRANSLATE_NOOP(
    "Headless", "保留规则：空间仍然不足，只剩下受保护（有注释）的录音；录音继续，直到磁盘写满");
const TextWithComment kRemovedOne =
    QT_TRANSLATE_NOOP3("Headless", "保留规则：删除了 %1 个录音，释放 %2 MB（见 %3）", "one");
const TextWithComment kRemovedMany =
    QT_TRANSLATE_NOOP3("Headless", "保留规则：删除了 %1 个录音，释放 %2 MB（见 %3）", "many");
const char* const kRetentionProblem = QT_TRANSLATE_NOOP("Headless", "保留规则：%1");
const char* const kNoSuchFile = QT_TRANSLATE_NOOP("Headless", "没有这个文件");
const char* const kAsOtherSoundFile = QT_TRANSLATE_NOOP("Headless", "%1；作为其他声音文件：%2");
const char* const kDeviceLost = QT_TRANSLATE_NOOP("Headless", "%1；每 5 秒尝试再次打开设备 %2");
const char* const kShortDataChunk =
    QT_TRANSLATE_NOOP("Headless", "警告：%1 的数据块比其文件头所写的短；处理现有的 %2 字节");
const char* const kCannotFlush = QT_TRANSLATE_NOOP("Headless", "无法将 %1 写入磁盘");
const char* const kStoppedAfter = QT_TRANSLATE_NOOP("Headless", "在 %2 的 %1 处停止");

QString oneOrMany(qint64 n, const TextWithComment& one, const TextWithComment& many) {
    // Only exactly 1 takes the "one" text; 0 and every other count take "many".
    const TextWithComment& t = n == 1 ? one : many;
    return QCoreApplication::translate("Headless", t.source, t.comment).arg(n);
}

QString secondsText(int64_t ms) {
    // Whole seconds, truncated: 1999 ms is shown as 1 s.
    return ChannelController::elapsedText(static_cast<uint32_t>(ms / 1000));
}

// Errors of the record path go to stderr; nothing waits for an answer.
class ConsoleView : public RecordingView {
public:
    explicit ConsoleView(QTextStream& err) : err_(err) {}
    // Counts showError calls; any of them makes Run::exitCode 1.
    int errors = 0;
    int32_t levels[2] = {0, 0};  // the latest, for the web page
    bool lineForEachDrop = false;
    std::map<int, int> droppedByMinimum;  // Cancel seconds -> recordings dropped

    void showDropped(Slot, const DroppedRecording& d) override {
        // Each drop is counted under its minimum, so the summary prints one line per distinct
        // minimum: three drops at a 5 s minimum and one at 10 s give two lines.
        ++droppedByMinimum[d.minimumSeconds];
        // Set only in live runs; file runs report drops through the summary alone.
        if (lineForEachDrop) {
            err_ << shown(kDroppedLine)
                        .arg(shown(kChannelNames[std::clamp(d.channel, 0, 2)]),
                             d.start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                             secondsText(d.lengthMs), secondsText(int64_t{d.minimumSeconds} * 1000))
                 << Qt::endl;
        }
    }

    void summary(QTextStream& out) const {
        for (const auto& [minimum, count] : droppedByMinimum) {
            out << shown(kDroppedCount).arg(count).arg(secondsText(int64_t{minimum} * 1000))
                << Qt::endl;
        }
    }

    void showLevels(int32_t left, int32_t right, bool rightPresent) override {
        levels[0] = left;
        // Mono input reports its right level as 0.
        levels[1] = rightPresent ? right : 0;
    }

    void showError(const QString& text, const QString& caption) override {
        ++errors;
        err_ << journal::error << caption << ": " << text << Qt::endl;
    }

    void showNote(const QString& text) override { err_ << text << Qt::endl; }

private:
    QTextStream& err_;
};

// Kept recordings: into the library, and one line each on stdout.
class ConsoleSink : public RecordingSink {
public:
    ConsoleSink(Library& library, QTextStream& out, QTextStream& err, RecorderCounters& counters)
        : library_(library), out_(out), err_(err) {
        // A failed background save counts against the sink and the run's counters, and is
        // remembered so finishSaving saves once more in the foreground.
        library_.onBackgroundSaveFailed = [this, &counters](const QString& error) {
            ++backgroundFailures_;
            ++saveFailures;
            ++counters.librarySaveFailures;
            err_ << journal::error << shown(kCannotSave).arg(library_.databasePath(), error)
                 << Qt::endl;
        };
    }
    // Counts every recording handed in, including one the full library refused, so the summary
    // includes those.
    int kept = 0;
    int saveFailures = 0;
    // A batch saves the library once, when it ends (see saveNow).
    bool deferSaving = false;
    // Off: the lines go out in large writes (file input read as fast as it goes).
    bool flushEachLine = true;

    QStringList unsaved;              // kept, listed, but not saved in the library file yet
    std::function<void()> afterKept;  // a listed recording was added

    void AddEntry(const QString& fileName, const QString& date, const QString& time,
                  const QString& length, int channel) override {
        ++kept;
        // A full library is reported as an error, yet the stdout line below still goes out, so
        // each kept file gets its line whether listed or not.
        if (!library_.AddKeptRecording(fileName, date, time, length, channel)) {
            err_ << journal::error << shown(kLibraryFull).arg(fileName) << Qt::endl;
        } else {
            unsaved << fileName;
            if (afterKept) {
                // Set by Run::startRetention to ask the sweeper for a sweep after each listed
                // recording.
                afterKept();
            }
        }
        // One tab-separated line per recording: file name, channel word, date and time, length.
        out_ << fileName << '\t' << RecordingCommand::channelWord(channel) << '\t' << date << ' '
             << time << '\t' << length << '\n';
        if (flushEachLine) {
            out_.flush();
        }
    }

    // Live recording saves on the library's worker, so a large library
    // never holds capture up.
    void SaveDatabase() override {
        // File runs save nothing here; runInput saves once, through saveNow, at its end.
        if (!deferSaving) {
            library_.SaveDatabaseInBackground();
        }
    }

    // The end of a live run: the last save is done, and one that failed is
    // tried once more.
    void finishSaving() {
        // Background saves still pending are let finish first; if none failed, every listed entry
        // is in the file. After a failure one foreground save is tried, and `unsaved` stays filled
        // only if that fails too.
        library_.waitForSaves();
        if (backgroundFailures_ == 0) {
            unsaved.clear();
        } else {
            saveNow();
        }
    }

    // A foreground save; on success nothing listed is left unsaved.
    void saveNow() {
        QString error;
        if (!library_.SaveDatabase(&error)) {
            ++saveFailures;
            err_ << journal::error << shown(kCannotSave).arg(library_.databasePath(), error)
                 << Qt::endl;
        } else {
            unsaved.clear();
        }
    }

private:
    Library& library_;
    QTextStream& out_;
    QTextStream& err_;
    int backgroundFailures_ = 0;
};

// Only the two notices have a line; both are warnings, not errors, so they do not change the exit
// code.
void reportNotice(QTextStream& err, Library::Notice notice, const QString& path) {
    switch (notice) {
        case Library::Notice::DamagedCopied:
            err << journal::warning << shown(kDamagedCopied).arg(path) << Qt::endl;
            break;
        case Library::Notice::SavedBeside:
            err << journal::warning << shown(kSavedBeside).arg(path) << Qt::endl;
            break;
    }
}

// Recordings that an earlier run left unfinished or unlisted.
void recoverRecordings(Library& library, QTextStream& err) {
    // Recovered and newly listed counts are printed as plain lines; each problem is an error line.
    const journal::Recovery r = journal::recover(library);
    if (r.recordings > 0) {
        err << oneOrMany(r.recordings, kRecoveredOne, kRecoveredMany)
                   .arg(r.interrupted.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
            << Qt::endl;
    }
    if (r.listed > 0) {
        err << oneOrMany(r.listed, kListedOne, kListedMany) << Qt::endl;
    }
    for (const QString& problem : r.problems) {
        err << journal::error << shown(kCannotRecover).arg(problem) << Qt::endl;
    }
}

// The records folder and its library, loaded as the library window does.
std::unique_ptr<Library> openLibrary(const QString& override, QTextStream& err) {
    // Any failure here is printed and returns nullptr, and both callers then exit with 2.
    QString error;
    const QString dir = RecordsFolder::resolve(override, &error);
    if (dir.isEmpty()) {
        err << journal::error << error << Qt::endl;
        return nullptr;
    }
    auto library = std::make_unique<Library>(dir);
    library->onNotice = [&err](Library::Notice notice, const QString& path) {
        reportNotice(err, notice, path);
    };
    library->onVolumeClosed = [&err](const QString& path, int entries, const QString& error) {
        if (path.isEmpty()) {
            err << shown(kNoVolume).arg(error) << Qt::endl;
        } else {
            err << shown(kVolumeClosed).arg(entries).arg(path) << Qt::endl;
        }
    };
    qint64 holder = 0;
    QString problem;
    // An empty `problem` with a failed lock means another process holds the folder, whose process
    // id is in `holder`; a non-empty one means the lock itself could not be taken.
    if (!library->lockFolder(&holder, &problem)) {
        if (!problem.isEmpty()) {
            err << journal::error << shown(kCannotUseFolder).arg(dir, problem) << Qt::endl;
        } else {
            err << journal::error << shown(kFolderInUse).arg(dir, QString::number(holder))
                << Qt::endl;
        }
        return nullptr;
    }
    if (const QString line = library->claimTakenOverLine(); !line.isEmpty()) {
        err << line << Qt::endl;
    }
    // Any failure here is printed and returns nullptr, and both callers then exit with 2.
    if (!library->LoadDatabase(&error)) {
        // Saving over a library that could not be read would lose it.
        err << journal::error << shown(kCannotRead).arg(library->databasePath(), error) << Qt::endl;
        return nullptr;
    }
    library->DropMissingFiles();
    recoverRecordings(*library, err);
    return library;
}

// Stereo also turns on split channels, so each side is recorded on its own; mono turns that off.
void configureRecorder(TAudio& audio, bool stereo, int device, const SampleFormat& sound) {
    TRecorder& r = audio.Recorder();
    r.setChannels(stereo ? TChannels::Stereo : TChannels::Mono);
    r.setSound(sound);
    r.setSplitChannels(stereo);
    audio.setAudioDeviceID(device);
}

// The stored settings, each option given instead of its setting.
RecorderSettings readSettings(const CommandLine& o, const SettingsStore& settings) {
    // Each option that is set replaces its stored setting; an unset std::optional leaves the
    // setting in force.
    return RecorderSettings::read(
        settings, {o.preRollMs, o.onRecording, o.fileNames, o.keepDays, o.keepGB, o.minFreeMB,
                   o.keepCommented, o.format, o.opusKbps, o.sampleRate, o.sampleBits});
}

// Stored format and sound values not taken, each with what is used instead.
void reportRefused(const RecorderSettings& r, QTextStream& err) {
    for (const QString& line : r.refused) {
        err << line << Qt::endl;
    }
}

// What the desktop program restores at start, and the command after each
// recording; nothing is written back.
void applySettings(const RecorderSettings& r, ChannelController& c,
                   std::unique_ptr<RecordingCommand>& command, RecorderCounters& counters,
                   QTextStream& err) {
    // The channel controller gets the stored channel settings; a channel set to manual is not
    // recorded here, so a warning says so.
    r.applyTo(c);
    for (int i = 0; i < 2; ++i) {
        if (r.manual[i]) {
            err << journal::warning << shown(kManualNote[i]) << Qt::endl;
        }
    }
    // Command failures are warnings, not errors, so they never change the exit code.
    command = r.makeCommand(c, counters, [&err](RecordingCommand::Failure, const QString& why) {
        err << journal::warning << shown(kCommandFailed).arg(why) << Qt::endl;
    });
}

// Stored numbers outside their ranges, each with the value used instead.
void reportRefusals(const SettingsStore& settings, QTextStream& err) {
    // The refusal lines are taken from the store and printed as they are.
    for (const QString& line : settings.takeRefusalLines()) {
        err << line << Qt::endl;
    }
}

// The retention rules: each option, else its setting.
retention::Rules retentionRules(const RetentionValues& v) {
    return retention::Rules::fromSettings(v.keepDays, v.keepGB, v.minFreeMB, v.keepCommented);
}

void reportSweep(const retention::Outcome& o, QTextStream& out, QTextStream& err) {
    // Freed bytes are shown in decimal megabytes with one decimal: 12,340,000 bytes prints "12.3".
    // Removals go to stdout, problems to stderr.
    if (o.removed > 0) {
        out << oneOrMany(o.removed, kRemovedOne, kRemovedMany)
                   .arg(QString::number(o.freed / 1e6, 'f', 1), retention::logFileName())
            << Qt::endl;
    }
    if (o.onlyProtectedLeft) {
        err << shown(kOnlyProtectedLeft) << Qt::endl;
    }
    for (const QString& problem : o.problems) {
        err << shown(kRetentionProblem).arg(problem) << Qt::endl;
    }
}

// How a run records: live, or from a file (a batch that saves the library
// and flushes the files once, at its end), at the sound's own pace or as
// fast as the file can be read.
enum class RunKind { Live, FilePaced, FileFast };

// Samples a recording of fast file input gathers before a journal write:
// two minutes of sound.
constexpr uint32_t kFastJournalAfter = 1 << 20;

// The parts of one run: the library, the view and sink, and the controller.
struct Run {
    // Members are built in declaration order: library and counters must come before sink, and
    // view, sink and encoder before controller, because each later one is given the earlier ones.
    Run(std::unique_ptr<Library> lib, Clock& clock, DateTimeSource& dateTime,
        std::function<bool()> stereo, QTextStream& out, QTextStream& err,
        const RecordingFormat& format, RunKind kind = RunKind::Live)
        : library(std::move(lib)),
          view(err),
          sink(*library, out, err, counters),
          encoder(format.encoded() ? std::make_unique<RecordingEncoder>() : nullptr),
          controller(context(clock, dateTime, std::move(stereo), kind)) {
        controller.setFormat(format);
        // File runs defer both the library save and the pending sync to their end; only fast file
        // runs also keep pending entries in one file and let stdout lines go out in large writes.
        const bool batch = kind != RunKind::Live;
        sink.deferSaving = batch;
        library->setSyncPending(!batch);
        library->setPendingInOneFile(kind == RunKind::FileFast);
        sink.flushEachLine = kind != RunKind::FileFast;
        view.lineForEachDrop = kind == RunKind::Live;
    }

    ControllerContext context(Clock& clock, DateTimeSource& dateTime, std::function<bool()> stereo,
                              RunKind kind) {
        ControllerContext c{std::move(stereo), clock, dateTime, view, sink, library->recordsDir()};
        // Only live runs sync each recording file as it is written; runInput syncs the folder once
        // at its end.
        c.syncEachFile = kind == RunKind::Live;
        c.counters = &counters;
        // A kill loses at most what the file gives again when read once more.
        c.journalAfter = kind == RunKind::FileFast ? kFastJournalAfter : 0;
        // Null when the format needs no encoding.
        c.encoder = encoder.get();
        return c;
    }

    std::unique_ptr<Library> library;
    RecorderCounters counters;
    ConsoleView view;
    ConsoleSink sink;
    std::unique_ptr<RecordingEncoder> encoder;
    ChannelController controller;
    std::unique_ptr<RecordingCommand> command;
    std::unique_ptr<retention::Sweeper> sweeper;

    // Sweeps at start, after each kept recording and (see sweepHourly) at
    // least once an hour, by the run's clock.
    void startRetention(const retention::Rules& rules, DateTimeSource& dateTime, QTextStream& out,
                        QTextStream& err) {
        // With no rule enabled there is no sweeper, and both afterKept and sweepHourly stay idle.
        if (!rules.enabled()) {
            return;
        }
        sweeper = std::make_unique<retention::Sweeper>(*library);
        sweeper->setRules(rules);
        sweeper->onSwept = [this, &out, &err](const retention::Outcome& o) {
            counters.swept(o);
            reportSweep(o, out, err);
        };
        // `dateTime` is captured by reference; in both callers it is declared before the Run and
        // so outlives it.
        sink.afterKept = [this, &dateTime] { sweeper->request(dateTime.now()); };
        sweeper->request(dateTime.now());
    }
    void sweepHourly(DateTimeSource& dateTime) {
        if (sweeper) {
            sweeper->request(dateTime.now());
        }
    }
    void finishRetention() {
        if (sweeper) {
            sweeper->waitIdle();
        }
    }

    // True only while a command exists and has runs still pending.
    bool commandsPending() const { return command && command->pending() != 0; }
    // Every recording that has ended is in its file and listed.
    void finishRecordings() {
        controller.FinishAllRecordings();  // as at program exit
        if (encoder) {
            // Recordings still queued for encoding are completed before the library is saved.
            encoder->drain();
        }
    }
    void finishCommands() {
        if (command) {
            command->finish();
        }
    }

    // Any shown error or save failure gives 1.
    int exitCode() const { return view.errors || sink.saveFailures ? kExitFailed : kExitOk; }
    void summary(QTextStream& out) const {
        // The one/many choice depends only on the kept count, which includes recordings the
        // library could not list.
        out << (sink.kept == 1 ? shown(kKeptOne.source, kKeptOne.comment)
                               : shown(kKeptMany.source, kKeptMany.comment))
                   .arg(sink.kept)
                   .arg(library->recordsDir())
            << Qt::endl;
        view.summary(out);
        // Only when some kept recordings are still missing from the library file are their names
        // listed.
        if (!sink.unsaved.isEmpty()) {
            out << shown(kNotListed)
                       .arg(QString::number(sink.unsaved.size()), library->databasePath(),
                            sink.unsaved.join(QStringLiteral(", ")))
                << Qt::endl;
        }
    }
};

bool isStereo(TAudio& audio) {
    return audio.Recorder().Channels() == TChannels::Stereo;
}

// An 8000 Hz 8- or 16-bit PCM WAV is read directly; any other sound file
// through libsndfile and a resampler.
struct InputFile {
    // What openInput found: a sample source plus the channel count and length used for stereo and
    // the default start time.
    std::shared_ptr<wave::sim::SampleSource> source;
    int channels = 0;
    qint64 lengthMs = 0;
    // Holds the data size actually present when the WAV's header claims more.
    std::optional<uint64_t> truncatedTo;  // a WAV's data chunk is cut short
};

std::optional<InputFile> openInput(const QString& path, const SampleFormat& sound, QString& error) {
    // Said plainly: each reader would add its own words for it.
    if (!QFileInfo::exists(path)) {
        error = shown(kNoSuchFile);
        return std::nullopt;
    }
    QString wavError;
    // The direct WAV reader is tried only when the wanted sound is the default SampleFormat{}; any
    // other rate or width goes to the sound-file reader, which delivers `sound`.
    auto wav = sound == SampleFormat{} ? wave::sim::WavFileSource::open(path, wavError) : nullptr;
    if (wav) {
        const WavInfo info = wav->info();
        // A blockAlign of 0 gives 0 frames instead of a division by zero; the length counts 8000
        // frames a second, so 16000 frames give 2000 ms.
        const uint64_t frames = info.blockAlign ? info.dataSize / info.blockAlign : 0;
        // Read in large blocks rather than one capture buffer at a time.
        InputFile in{std::make_shared<wave::sim::ReadAheadSource>(std::move(wav)),
                     info.channels,
                     static_cast<qint64>(frames * 1000 / 8000),
                     {}};
        if (info.truncated) {
            in.truncatedTo = info.dataSize;
        }
        return in;
    }
    QString otherError;
    if (auto other = wave::sim::SoundFileSource::open(path, otherError, sound)) {
        const int channels = other->reader().channels();
        const qint64 ms = other->reader().lengthMs();
        return InputFile{std::move(other), channels, ms, {}};
    }
    // When the WAV reader gave no error or the same one, only the other reader's error is shown;
    // otherwise both are joined.
    error = otherError == wavError || wavError.isEmpty()
                ? otherError
                : shown(kAsOtherSoundFile).arg(wavError, otherError);
    return std::nullopt;
}

QDateTime defaultStart(const QString& file, qint64 lengthMs) {
    // A file modified at 12:00:10 with 10000 ms of sound starts at 12:00:00.
    return QFileInfo(file).lastModified().addMSecs(-lengthMs);
}

// A live run as a service: the service manager hears of it (ready, status,
// watchdog, stop), and a device that goes away is opened again every 5 s
// until it is back; only a stop request ends the run.
class LiveService {
public:
    // The notifier is taken from the environment, and the reopener tries the recorder's Start
    // until it succeeds.
    LiveService(Run& run, TAudio& audio, int device, QTextStream& err)
        : run_(run),
          audio_(audio),
          device_(device),
          err_(err),
          notifier_(service::Notifier::fromEnvironment()),
          reporter_(*notifier_),
          reopener_([this] { return audio_.Recorder().Start(); }) {
        reopener_.onReopened = [this] { reopened(); };
    }

    // Each capture buffer, after the controller has had it.
    void delivered() {
        // Stamped on every buffer, with or without a service manager; status is reported only when
        // the notifier is active.
        run_.counters.lastBufferMs = RecorderCounters::monotonicMs();
        if (notifier_->active()) {
            reporter_.captureDelivered();
            report();
        }
    }

    void lost(const QString& why) {
        err_ << journal::error << shown(kDeviceLost).arg(why, QString::number(device_)) << Qt::endl;
        // What was recorded up to now is kept.
        run_.controller.FinishAllRecordings();
        // Counted and flagged, so a device still gone when the run stops ends it with exit code 1.
        ++run_.counters.deviceLosses;
        run_.counters.deviceLost = true;
        reporter_.setDeviceLost(true);
        report();
        reopener_.lost();
    }

    void stopping() { reporter_.stopping(); }

private:
    void reopened() {
        // The controller is told capture started again before the device is marked back.
        run_.controller.captureStarted();
        ++run_.counters.deviceReopenings;
        run_.counters.deviceLost = false;
        reporter_.setDeviceLost(false);
        report();
        err_ << journal::info << "device " << device_ << " is back; recording again" << Qt::endl;
    }

    // The status line, made only when what it says changes.
    void report() {
        // Compares with the last facts sent, so a status line goes out only when something in it
        // changed.
        if (const service::RunFacts now = facts(); !shown_ || !(now == *shown_)) {
            shown_ = now;
            reporter_.setStatus(service::statusLine(now));
        }
    }

    service::RunFacts facts() const {
        service::RunFacts f;
        f.stereo = isStereo(audio_);
        f.recording[0] = run_.controller.LeftRecording();
        f.recording[1] = run_.controller.RightRecording();
        f.kept = run_.sink.kept;
        f.deviceLost = run_.counters.deviceLost;
        return f;
    }

    Run& run_;
    TAudio& audio_;
    int device_;
    QTextStream& err_;
    std::unique_ptr<service::Notifier> notifier_;
    service::Reporter reporter_;
    service::Reopener reopener_;
    std::optional<service::RunFacts> shown_;  // in the latest status line
};

}  // namespace

int runInput(const CommandLine& options, SettingsStore& settings, QTextStream& out,
             QTextStream& err) {
#ifndef _WIN32
    // Only a fast file run sets the zone, and never overrides a TZ already set.
    if (!options.realtime && !qEnvironmentVariableIsSet("TZ")) {
        // The system's zone, read once: otherwise the C library looks at
        // /etc/localtime again at every local time (four times a recording).
        // (Windows' C library would read TZ as a zone name: not there.)
        qputenv("TZ", ":/etc/localtime");
        ::tzset();
    }
#endif
    QString error;
    // The settings come first because the wanted sound decides which reader opens the file.
    const RecorderSettings stored = readSettings(options, settings);
    reportRefused(stored, err);
    const SampleFormat sound = stored.sound;
    const std::optional<InputFile> input = openInput(options.inputFile, sound, error);
    if (!input) {
        err << journal::error << shown(kCannotRecordFrom).arg(options.inputFile, error) << Qt::endl;
        return kExitRefused;
    }
    if (input->truncatedTo) {
        err << journal::warning
            << shown(kShortDataChunk).arg(options.inputFile, QString::number(*input->truncatedTo))
            << Qt::endl;
    }
    // Only exactly two channels are stereo; any other count records as mono.
    const bool stereo = input->channels == 2;
    const QDateTime start =
        options.start ? *options.start : defaultStart(options.inputFile, input->lengthMs);

    // Opened only after the input has opened, so a file that cannot be read is refused before the
    // records folder is locked.
    std::unique_ptr<Library> library = openLibrary(options.recordsDir, err);
    if (!library) {
        return kExitRefused;
    }
    using wave::sim::SimWaveSystem;
    // One simulated device holds the file; Paced hands it out at the sound card's pace, Manual
    // only when deliverNext is called.
    SimWaveSystem waves(
        {wave::sim::SimDevice{"input file", input->source}},
        options.realtime ? SimWaveSystem::Delivery::Paced : SimWaveSystem::Delivery::Manual);
    mixer::SimMixerSystem mixers;
    TAudio audio(waves, mixers);
    // Device 0 is the only one, the file.
    configureRecorder(audio, stereo, 0, sound);

    // Time comes from samples delivered, not the wall clock; FileDateTime adds that clock to the
    // start time.
    SampleClock clock(static_cast<uint32_t>(sound.rate));
    FileDateTime dateTime(start, clock);
    Run run(
        std::move(library), clock, dateTime, [&audio] { return isStereo(audio); }, out, err,
        stored.format, options.realtime ? RunKind::FilePaced : RunKind::FileFast);
    run.controller.setSound(sound);
    applySettings(stored, run.controller, run.command, run.counters, err);
    reportRefusals(settings, err);
    run.startRetention(retentionRules(stored.retention), dateTime, out, err);
    // Sweeps by the sample clock, so an hour of sound triggers one however fast the file is read.
    // One sweep is run per check: a buffer that crosses two hours gives one sweep, and the next
    // buffer the other.
    constexpr uint64_t kHourMs = 3600 * 1000;
    uint64_t nextSweepMs = kHourMs;
    auto hourly = [&] {
        if (clock.elapsedMs() >= nextSweepMs) {
            nextSweepMs += kHourMs;
            run.sweepHourly(dateTime);
        }
    };

    // The sample clock advances before each buffer is handled, so the buffer's
    // tick is the time of its last frame.
    audio.OnRecord = [&](TAudio*, uint8_t* lp, uint8_t* rp, uint16_t n) {
        // Bytes to samples: 4096 bytes of 2-byte samples advance the clock by 2048.
        clock.advance(n / static_cast<uint32_t>(sound.bytesPerSample()));
        run.controller.Audio1Record(lp, rp, n);
        hourly();
    };
    audio.OnRecordFrames = [&](TAudio*, uint8_t* frames, uint16_t n) {
        // This callback already counts frames.
        clock.advance(n);
        run.controller.Audio1RecordFrames(frames, n);
        hourly();
    };
    // Read as fast as it goes, each buffer is handed on as soon as it is
    // filled, not through the event queue.
    audio.Recorder().setDirectDelivery(!options.realtime);
    audio.OnOverrun = [&](const wave::OverrunNote& note, unsigned total) {
        err << overrunText(note, total) << Qt::endl;
    };
    SignalPipe stopSignals;
    if (!audio.Recorder().Start()) {
        err << journal::error << shown(kCannotRecordFrom).arg(options.inputFile, audio.ErrorText())
            << Qt::endl;
        return kExitRefused;
    }
    // Paced: the event loop runs until the file is used up or a stop signal arrives.
    if (options.realtime) {
        QEventLoop loop;
        waves.onExhausted = [&loop] { loop.quit(); };
        QObject::connect(&stopSignals, &SignalPipe::stopRequested, &loop, &QEventLoop::quit);
        loop.exec();
    } else {
        // As fast as the file can be read: each buffer is filled, then handed
        // on by the recorder (which queues the slot again) before the next.
        wave::sim::SimWaveIn* device = waves.device();
        // Ends on a stop request or when the file has no more buffers.
        while (!SignalPipe::requested() && device->deliverNext()) {
            if (run.encoder) {
                run.encoder->deliver();  // encoded recordings are listed as they come
            }
            // Posted events are handled only while commands are pending, which keeps the fast path
            // free of event processing otherwise.
            if (run.commandsPending()) {
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();  // commands that ended make room
            }
        }
    }
    // Read before stopping, so a stop request decides the exit code even if the file ended too.
    const bool interrupted = SignalPipe::requested();
    // Order: stop capture, finish recordings, wait for sweeps, sync the folder, save the library,
    // wait for commands.
    audio.Recorder().Stop();
    run.finishRecordings();
    run.finishRetention();

    // The recordings reach the disk before the library that lists them.
    if (!syncFolder(run.library->recordsDir())) {
        err << journal::error << shown(kCannotFlush).arg(run.library->recordsDir()) << Qt::endl;
        ++run.view.errors;
    }
    // The single library save of a file run.
    run.sink.saveNow();
    run.finishCommands();

    // From the sample clock, truncated to whole seconds.
    const qint64 seconds = static_cast<qint64>(clock.elapsedMs() / 1000);
    if (interrupted) {
        err << shown(kStoppedAfter)
                   .arg(ChannelController::elapsedText(static_cast<uint32_t>(seconds)),
                        options.inputFile)
            << Qt::endl;
    }
    out << shown(kProcessed)
               .arg(ChannelController::elapsedText(static_cast<uint32_t>(seconds)),
                    shown(stereo ? kTwoChannel : kOneChannel))
        << ' ';
    run.summary(out);
    // An interrupted run always gives 1, even with no errors.
    return interrupted ? kExitFailed : run.exitCode();
}

int runLive(const CommandLine& options, SettingsStore& settings, wave::WaveSystem& waves,
            QTextStream& out, QTextStream& err) {
    const RecorderSettings stored = readSettings(options, settings);
    // With no capture device at all the run is refused before anything opens.
    const int count = static_cast<int>(waves.waveInCount());
    if (count == 0) {
        err << journal::error << shown(kNoCaptureDevice) << Qt::endl
            << journal::info << shown(kNoSoundHint) << Qt::endl;
        return kExitRefused;
    }
    int device = 0;
    if (options.device) {
        device = *options.device;
        // A device given as an option that does not exist is refused; a stored device out of range
        // is quietly ignored below, and device 0 is used.
        if (device >= count || device > kHighestDeviceNumber) {
            err << journal::error
                << (count == 1 ? shown(kDeviceOutOfRangeOne.source, kDeviceOutOfRangeOne.comment)
                               : shown(kDeviceOutOfRangeMany.source, kDeviceOutOfRangeMany.comment))
                       .arg(device)
                       .arg(count)
                << Qt::endl;
            return kExitRefused;
        }
    } else if (const std::optional<int32_t> id = stored.deviceId;
               id && *id >= 0 && *id < count && *id <= kHighestDeviceNumber) {
        device = *id;
    }
    // Without a stored value the live run records stereo.
    const bool stereo = stored.stereo.value_or(true);

    SignalPipe stopSignals;
    mixer::SimMixerSystem mixers;  // no monitoring without a window
    TAudio audio(waves, mixers);
    reportRefused(stored, err);
    const SampleFormat sound = stored.sound;
    configureRecorder(audio, stereo, device, sound);
    audio.OnRecord = nullptr;
    const QStringList names = WaveInDeviceNames(waves);
    // The device is started before the library is opened, so a device that fails is refused before
    // the records folder is locked.
    if (!audio.Recorder().Start()) {
        err << journal::error
            << shown(kCannotRecordDevice)
                   .arg(QString::number(device), names.value(device), audio.ErrorText())
            << Qt::endl
            << journal::info << shown(kNoSoundHint) << Qt::endl;
        return kExitRefused;
    }
    std::unique_ptr<Library> library = openLibrary(options.recordsDir, err);
    if (!library) {
        // Every refusal after the start stops the recorder first.
        audio.Recorder().Stop();
        return kExitRefused;
    }
    SystemClock clock;
    SystemDateTime dateTime;
    Run run(
        std::move(library), clock, dateTime, [&audio] { return isStereo(audio); }, out, err,
        stored.format);
    run.controller.setSound(sound);
    applySettings(stored, run.controller, run.command, run.counters, err);
    reportRefusals(settings, err);
    LiveService service(run, audio, device, err);
    run.startRetention(retentionRules(stored.retention), dateTime, out, err);
    // Live runs sweep hourly by the wall clock, with a Qt timer.
    QTimer hourly;
    hourly.callOnTimeout([&run, &dateTime] { run.sweepHourly(dateTime); });
    hourly.start(std::chrono::hours(1));
    audio.OnRecord = [&](TAudio*, uint8_t* lp, uint8_t* rp, uint16_t n) {
        run.controller.Audio1Record(lp, rp, n);
        service.delivered();
    };
    audio.OnRecordFrames = [&](TAudio*, uint8_t* frames, uint16_t n) {
        run.controller.Audio1RecordFrames(frames, n);
        service.delivered();
    };

    std::unique_ptr<WebAccess> webPage;
    if (!options.web.isEmpty()) {
        // The page gets a foreground save and a live status built from the controller, the latest
        // levels and the channel count; if it cannot start, the run is refused.
        webPage = WebAccess::start(
            options.web, settings, *run.library, [&run] { run.sink.saveNow(); },
            [&run, &audio] {
                return liveStatusOf(run.controller, run.view.levels, isStereo(audio));
            },
            out, err, &run.counters);
        if (!webPage) {
            audio.Recorder().Stop();
            return kExitRefused;
        }
    }

    QEventLoop loop;
    // A lost device does not end the run; the service keeps reopening it.
    audio.OnDeviceLost = [&](const QString& why) { service.lost(why); };
    audio.OnOverrun = [&](const wave::OverrunNote& note, unsigned total) {
        ++run.counters.overruns;
        err << journal::warning << overrunText(note, total) << Qt::endl;
    };
    QObject::connect(&stopSignals, &SignalPipe::stopRequested, &loop, &QEventLoop::quit);
    out << shown(kRecordingFrom)
               .arg(QString::number(device), names.value(device),
                    shown(stereo ? kTwoChannel : kOneChannel), run.library->recordsDir())
        << Qt::endl;
    // Runs until a stop signal quits the loop.
    loop.exec();
    // The service manager hears of the stop before capture ends; then the same ending order as
    // file runs, but with finishSaving instead of one foreground save.
    service.stopping();
    audio.Recorder().Stop();
    run.finishRecordings();
    run.finishRetention();
    run.sink.finishSaving();
    run.finishCommands();
    run.summary(out);
    // A device still gone at the stop makes the run a failed one.
    return run.counters.deviceLost ? kExitFailed : run.exitCode();
}

int listDevices(wave::WaveSystem& waves, QTextStream& out, QTextStream& err) {
    // Each device on stdout as its index, a tab and its name.
    const QStringList names = WaveInDeviceNames(waves);
    // With no device the error and hint go to stderr, but the exit code is still 0.
    if (names.isEmpty()) {
        err << journal::error << shown(kNoCaptureDevice) << Qt::endl
            << journal::info << shown(kNoSoundHint) << Qt::endl;
    }
    for (int i = 0; i < names.size(); ++i) {
        out << i << '\t' << names[i] << Qt::endl;
    }
    return kExitOk;
}

}  // namespace headless
