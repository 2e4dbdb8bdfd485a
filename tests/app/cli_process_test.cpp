// The program's modes without a window, run as a user runs them.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <map>

#include "library/Library.h"
#include "tests/recording/WavBuilder.h"
#include "tests/support/ProgramRun.h"

namespace {

using namespace wavtest;

// The same bound on child runs as the other suite, shared through mgtest.
constexpr int kSafetyMs = mgtest::kProgramSafetyMs;

using Result = mgtest::ProgramResult;

// Each test has a fresh temporary folder; extraEnv lets a test change variables such as LC_ALL
// between its cases.
class ProgramRun : public ::testing::Test {
protected:
    QTemporaryDir dir;

    // Set last, so an entry replaces a default of the same name; values stay for the rest of the
    // test until overwritten.
    std::map<QString, QString> extraEnv;  // set last, over the defaults

    QProcessEnvironment environment() const {
        QProcessEnvironment env = mgtest::privateEnvironment(dir);
        for (const auto& [name, value] : extraEnv) {
            env.insert(name, value);
        }
        return env;
    }

    void writeSettings(const QByteArray& text) const {
        ASSERT_TRUE(mgtest::writeSettingsFile(dir.filePath("config"), text));
    }

    // Tests that must not wait the full safety time pass a shorter limit.
    Result run(const QStringList& args, int safetyMs = kSafetyMs) const {
        return mgtest::runProgram(MG_PROGRAM, args, environment(), safetyMs);
    }
};

// An input that the program must refuse, with the words its refusal must contain.
struct BadInput {
    const char* what;
    QByteArray bytes;  // empty: no file at all
    const char* message;
};

TEST_F(ProgramRun, UnusableInputIsRefusedWithExitTwoAndNothingWritten) {
    // 16000 samples, all loud at 220.
    const QByteArray sound = eightBit(16000, 1, {{0, 0, 16000, 220}});
    // The tag 0x1234 is 4660 in decimal, the number the message quotes. The three-channel data is
    // cut to 15000 bytes, a whole number of three-byte frames.
    const BadInput cases[] = {
        {"not a WAV file", "plain text, not sound at all\n", "not a WAV file"},
        {"truncated header", wavFile(1, 8, 8000, sound).left(30), "truncated header"},
        {"no rate", wavFile(1, 8, 0, sound), "sample rate 0"},
        {"unknown compression", wavFile(1, 8, 8000, sound, 0x1234), "compressed format tag 4660"},
        {"three channels", wavFile(3, 8, 8000, sound.left(15000)), "channel count 3"},
        {"64 bits", wavFile(1, 64, 8000, sound.left(16000)), "sample width 64"},
        {"missing file", QByteArray(), ": no such file\n"},
    };
    // Never created here, and the run must not create it either.
    const QString records = dir.filePath("records");
    for (const BadInput& c : cases) {
        const QString path = dir.filePath("input.wav");
        // Removing the input first means the missing-file case finds no file left by the case
        // before it.
        QFile::remove(path);
        if (!c.bytes.isEmpty()) {
            ASSERT_TRUE(writeFile(path, c.bytes));
        }
        const Result r = run({"--input", path, "--records", records});
        EXPECT_EQ(r.exitCode, 2) << c.what;
        EXPECT_TRUE(r.err.contains(c.message)) << c.what << ": " << r.err.toStdString();
        // Every refusal names the input path.
        EXPECT_TRUE(r.err.contains(path)) << "names the file: " << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << c.what;
        // A refused input creates no records folder at all.
        EXPECT_FALSE(QFileInfo::exists(records)) << c.what << ": nothing is written";
    }
}

// The engine's reason for a file it cannot read speaks the interface language.
TEST_F(ProgramRun, TheReasonForAnUnusableInputIsInTheInterfaceLanguage) {
    // A text file with a .wav name.
    ASSERT_TRUE(writeFile(dir.filePath("notes.wav"), "plain text, not sound at all\n"));
    const struct {
        const char* locale;
        const char* reason;
        const char* foreign;
    } cases[] = {
        {"zh_CN.UTF-8", "不是 WAV 文件", "not a WAV file"},
        {"en_US.UTF-8", "not a WAV file", "不是 WAV 文件"},
    };
    for (const auto& c : cases) {
        // With no --language given, LC_ALL decides the language here.
        extraEnv["LC_ALL"] = c.locale;
        const Result r =
            run({"--input", dir.filePath("notes.wav"), "--records", dir.filePath("records")});
        EXPECT_EQ(r.exitCode, 2) << c.locale;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.reason))) << r.err.toStdString();
        // The other language's reason must not appear.
        EXPECT_FALSE(r.err.contains(QString::fromUtf8(c.foreign))) << r.err.toStdString();
    }
}

TEST_F(ProgramRun, BadArgumentsAndUnusableFoldersAreRefused) {
    ASSERT_TRUE(writeFile(dir.filePath("in.wav"), wavFile(1, 8, 8000, eightBit(8000, 1, {}))));
    // A regular file, so no folder can be created below it.
    ASSERT_TRUE(writeFile(dir.filePath("a-file"), "x"));
    const struct {
        QStringList args;
        const char* message;
    } cases[] = {
        {{"--input", dir.filePath("in.wav"), "--start", "yesterday"}, "YYYY-MM-DD"},
        {{"--input", dir.filePath("in.wav"), "--records", dir.filePath("a-file/records")},
         "cannot create or write"},
        {{"--headless", "--device", "99"}, "device"},
        {{"--version", "--help"}, "choose one"},
    };
    for (const auto& c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    }
}

// 160000 frames of two channels at 8000 Hz make 20 s; the left channel is loud from frame 8000 to
// 104000, the right from 24000 to 112000.
TEST_F(ProgramRun, FileInputPrintsOneLinePerRecordingAndASummary) {
    // Left loud 1..13 s, right 3..14 s, 20 s in all.
    const QByteArray data = eightBit(160000, 2, {{0, 8000, 104000, 220}, {1, 24000, 112000, 220}});
    ASSERT_TRUE(writeFile(dir.filePath("in.wav"), wavFile(2, 8, 8000, data)));
    const QString records = dir.filePath("recs");
    const Result r = run({"--input", dir.filePath("in.wav"), "--records", records, "--start",
                          "2024-05-17 23:59:58"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    // One line per recording, plus the summary.
    ASSERT_EQ(lines.size(), 3) << r.out.toStdString();
    // Started 1.062 s and 3.062 s in: the right one after midnight.
    EXPECT_EQ(lines[0], "20240517-235959.wav\tleft\t2024-05-17 23:59:59\t00:00:15");
    EXPECT_EQ(lines[1], "20240518-000001.wav\tright\t2024-05-18 00:00:01\t00:00:14");
    EXPECT_EQ(lines[2], "processed 00:00:20 of two-channel sound; 2 recordings kept in " + records);
    // Sorted by name, database.dat comes after the recordings; hidden files such as a claim are
    // not listed.
    EXPECT_EQ(QDir(records).entryList(QDir::Files, QDir::Name),
              QStringList({"20240517-235959.wav", "20240518-000001.wav", "database.dat"}));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("config/Kestrowmalin/Morrigalstane.conf")))
        << "nothing is written to the settings";
}

// The interface language changes no file: the same input under the same
// locale gives the same recordings and library, byte for byte, in English
// and in Chinese (file texts follow the locale, never the language).
TEST_F(ProgramRun, FilesAreTheSameBytesInEitherInterfaceLanguage) {
    const QByteArray data = eightBit(160000, 2, {{0, 8000, 104000, 220}, {1, 24000, 112000, 220}});
    ASSERT_TRUE(writeFile(dir.filePath("in.wav"), wavFile(2, 8, 8000, data)));
    // files[0] holds the Chinese run's folder and files[1] the English one, each as a map from
    // name to bytes.
    std::map<QString, QByteArray> files[2];
    const char* languages[] = {"zh_CN", "en"};
    for (int i = 0; i < 2; ++i) {
        // Each language writes into its own folder so the two can be compared.
        const QString records = dir.filePath(QStringLiteral("recs-%1").arg(languages[i]));
        const Result r = run({"--input", dir.filePath("in.wav"), "--records", records, "--start",
                              "2024-05-17 23:59:58", "--language", languages[i]});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        for (const QString& name : QDir(records).entryList(QDir::Files, QDir::Name)) {
            files[i][name] = readFile(QDir(records).filePath(name));
        }
    }
    ASSERT_EQ(files[0].size(), 3u) << "two recordings and the library";
    // Map equality compares every name and every file's bytes.
    EXPECT_TRUE(files[0] == files[1]);
    const QByteArray& library = files[1]["database.dat"];
    // Finding these Library::encode bytes shows that the library holds Chinese texts, which follow
    // the locale whatever the interface language.
    EXPECT_TRUE(library.contains(Library::encode(QStringLiteral("左"))));
    EXPECT_TRUE(library.contains(Library::encode(QStringLiteral("右"))));
    EXPECT_TRUE(library.contains(Library::encode(QStringLiteral("否"))));
}

TEST_F(ProgramRun, PreRollAndCommandOptionsReachTheRecordings) {
    // Left loud 1..13 s, 20 s in all.
    const QByteArray data = eightBit(160000, 1, {{0, 8000, 104000, 220}});
    ASSERT_TRUE(writeFile(dir.filePath("in.wav"), wavFile(1, 8, 8000, data)));
    // The script writes each of its arguments on its own line into the file named by its first
    // argument.
    const QString program = dir.filePath("logger.sh");
    ASSERT_TRUE(writeFile(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$1\"\n"));
    // Made executable for its owner so the program can start it.
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    const QString records = dir.filePath("recs");
    // The command string passes the args file path as the script's first argument; the program's
    // own arguments follow it.
    const Result r = run({"--input", dir.filePath("in.wav"), "--records", records, "--start",
                          "2024-05-17 23:59:58", "--pre-roll", "0.5", "--on-recording",
                          program + " " + dir.filePath("args")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Started 1.062 s in, 0.5 s earlier with the pre-roll: 23:59:58.562.
    EXPECT_TRUE(r.out.startsWith("20240517-235958.wav\tmono\t2024-05-17 23:59:58\t"))
        << r.out.toStdString();
    const QByteArray wav = readFile(QDir(records).filePath("20240517-235958.wav"));
    // 0.5 s at 8000 Hz is 4000 samples; the first 4000 data bytes must equal input bytes 4000 to
    // 7999, which lie before the loud span at 8000.
    EXPECT_EQ(wav.mid(44, 4000), data.mid(4000, 4000)) << "begins 4000 samples before the trigger";
    const QStringList args =
        QString::fromUtf8(readFile(dir.filePath("args"))).split('\n', Qt::SkipEmptyParts);
    // The args file path, then four values from the program.
    ASSERT_EQ(args.size(), 5) << args.join(' ').toStdString();
    EXPECT_EQ(args[0], dir.filePath("args"));
    EXPECT_EQ(args[1], QDir(records).filePath("20240517-235958.wav"));
    EXPECT_EQ(args[2], "mono");
    EXPECT_TRUE(args[3].startsWith("2024-05-17T23:59:58")) << args[3].toStdString();
    // QDateTime equality compares moments down to the millisecond, so the time passed carries no
    // fraction such as .562.
    EXPECT_EQ(QDateTime::fromString(args[3], Qt::ISODate),
              QDateTime(QDate(2024, 5, 17), QTime(23, 59, 58)));
    EXPECT_EQ(args[4], "16");
}

TEST_F(ProgramRun, ARecordsFolderInUseIsRefused) {
    const QByteArray data = eightBit(160000, 1, {{0, 8000, 104000, 220}});
    ASSERT_TRUE(writeFile(dir.filePath("in.wav"), wavFile(1, 8, 8000, data)));
    const QString records = dir.filePath("recs");
    ASSERT_TRUE(QDir().mkpath(records));
    // This process holds the claim as another running program would.
    Library running(records);  // another program recording into the same folder
    ASSERT_TRUE(running.lockFolder());
    const Result r = run({"--input", dir.filePath("in.wav"), "--records", records});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("in use by another morrigalstane")) << r.err.toStdString();
    // QDir::Files without QDir::Hidden leaves dot-files out, so this checks that no recording or
    // library was written.
    EXPECT_TRUE(QDir(records).entryList(QDir::Files).isEmpty());
}

TEST_F(ProgramRun, StoredSettingsAreReadFromTheUsersSettingsFile) {
    writeSettings("[General]\nRightChannelDisable=1\nLCancel=100\n");
    const QByteArray data = eightBit(160000, 2, {{0, 8000, 104000, 220}, {1, 8000, 104000, 220}});
    ASSERT_TRUE(writeFile(dir.filePath("in.wav"), wavFile(2, 8, 8000, data)));
    const Result r = run({"--input", dir.filePath("in.wav"), "--records", dir.filePath("recs")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The same left span of loud sound gave a recording under default settings in the file-input
    // test, so zero recordings here shows the stored settings were applied.
    EXPECT_TRUE(r.out.startsWith("processed 00:00:20 of two-channel sound; 0 recordings"))
        << r.out.toStdString();
}

// Two phrases too short for the default minimum (10 s, the 4 s quiet tail
// included) and one long enough: the short ones are counted and said.
TEST_F(ProgramRun, ShortRecordingsAreCountedInTheSummaryInTheInterfaceLanguage) {
    // Loud 0.5..4.5 s, 10..15 s and 20..34 s of 45 s.
    const QByteArray data = eightBit(
        360000, 1, {{0, 4000, 36000, 220}, {0, 80000, 120000, 220}, {0, 160000, 272000, 220}});
    ASSERT_TRUE(writeFile(dir.filePath("in.wav"), wavFile(1, 8, 8000, data)));
    const struct {
        const char* language;
        const char* summary;
        const char* dropped;
    } cases[] = {
        {"en", "processed 00:00:45 of one-channel sound; 1 recording kept in ",
         "2 dropped as shorter than 00:00:10"},
        {"zh_CN", "已处理 00:00:45 的单声道声音； 1 个录音保存在 ",
         "2 个录音短于 00:00:10，未保存"},
    };
    for (const auto& c : cases) {
        // Each language writes into its own folder.
        const QString records = dir.filePath(QStringLiteral("recs-%1").arg(c.language));
        const Result r = run({"--input", dir.filePath("in.wav"), "--records", records, "--start",
                              "2024-05-17 12:00:00", "--language", c.language});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 3) << r.out.toStdString();
        // The kept recording starts at 20 s, so 12:00:00 becomes 12:00:20 in its name.
        EXPECT_TRUE(lines[0].startsWith("20240517-120020.wav\tmono\t")) << lines[0].toStdString();
        EXPECT_EQ(lines[1], QString::fromUtf8(c.summary) + records);
        EXPECT_EQ(lines[2], QString::fromUtf8(c.dropped));
        // Only the long phrase becomes a file.
        EXPECT_EQ(QDir(records).entryList({"*.wav"}, QDir::Files).size(), 1);
    }
}

// The locale's digits name the files unless FileNames=iso (or --file-names
// iso) asks for yyyyMMdd-HHmmss; the library's texts stay the locale's.
TEST_F(ProgramRun, IsoFileNamesAreSortableInEveryLocale) {
    // The en_US locale fixes the date and time format that the default file names come from.
    extraEnv["LC_ALL"] = "en_US.UTF-8";
    // Loud 1..13 s of 20 s: one recording from 23:59:59 (the locale's 11:59:59 PM).
    const QByteArray data = eightBit(160000, 1, {{0, 8000, 104000, 220}});
    ASSERT_TRUE(writeFile(dir.filePath("in.wav"), wavFile(1, 8, 8000, data)));
    const struct {
        const char* stored;  // FileNames in the settings ("" none)
        QStringList options;
        const char* name;
    } cases[] = {
        {"", {}, "51724-115959.wav"},  // 5/17/24 and "11:59:59 PM" cut to ten characters
        {"", {"--file-names", "iso"}, "20240517-235959.wav"},
        {"iso", {}, "20240517-235959.wav"},
        {"iso", {"--file-names", "locale"}, "51724-115959.wav"},
    };
    // A counter that gives each case its own records folder.
    int run_ = 0;
    for (const auto& c : cases) {
        // The settings are rewritten for each case; an empty stored value writes only the group
        // header, so FileNames is absent.
        writeSettings(QByteArray("[General]\n") +
                      (*c.stored ? QByteArray("FileNames=") + c.stored + "\n" : QByteArray()));
        const QString records = dir.filePath(QStringLiteral("recs-%1").arg(run_++));
        const Result r = run(QStringList{"--input", dir.filePath("in.wav"), "--records", records,
                                         "--start", "2024-05-17 23:59:58"} +
                             c.options);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        // Whatever the file name, the printed date and time stay in the locale's format.
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("%1\tmono\t5/17/24 11:59:59 P\t").arg(c.name)))
            << c.stored << " " << c.options.join(' ').toStdString() << ": " << r.out.toStdString();
        EXPECT_EQ(QDir(records).entryList({"*.wav"}, QDir::Files), QStringList{c.name});
    }
    // A name already taken gets a letter, as the locale's names do.
    const QString records = dir.filePath("recs-taken");
    ASSERT_TRUE(QDir().mkpath(records));
    // A file already under the ISO name, holding "earlier".
    ASSERT_TRUE(writeFile(QDir(records).filePath("20240517-235959.wav"), "earlier"));
    const Result r = run({"--input", dir.filePath("in.wav"), "--records", records, "--start",
                          "2024-05-17 23:59:58", "--file-names", "iso"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Sorted by name, the existing file comes first and the new one, with its letter, after it.
    const QStringList names = QDir(records).entryList({"*.wav"}, QDir::Files, QDir::Name);
    ASSERT_EQ(names.size(), 2);
    // The existing file is left as it was.
    EXPECT_EQ(readFile(QDir(records).filePath(names[0])), "earlier");
    // One letter from a to y follows the seconds.
    EXPECT_TRUE(QRegularExpression("^20240517-235959[a-y]\\.wav$").match(names[1]).hasMatch())
        << names[1].toStdString();
    // An unknown value for --file-names is refused.
    const Result bad = run({"--input", dir.filePath("in.wav"), "--file-names", "sortable"});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(bad.err.contains("--file-names")) << bad.err.toStdString();
}

// The README shows the usage as the program prints it, line for line.
TEST_F(ProgramRun, TheReadmeShowsTheRealUsage) {
    const Result help = run({"--help"});
    ASSERT_EQ(help.exitCode, 0);
    QStringList indented;
    // Each non-empty line is indented four spaces, as in a Markdown code block; blank lines stay
    // blank.
    for (const QString& line : help.out.trimmed().split('\n')) {
        indented << (line.isEmpty() ? line : "    " + line);
    }
    const QString readme = QString::fromUtf8(readFile(MG_README));
    ASSERT_FALSE(readme.isEmpty());
    // The blank lines on both sides make the block match as a whole, not as part of a longer
    // block.
    EXPECT_TRUE(readme.contains("\n\n" + indented.join('\n') + "\n\n"))
        << "README.md's usage differs from:\n"
        << indented.join('\n').toStdString();
}

bool hasChinese(const QString& text) {
    // U+4E00..U+9FFF is the main block of CJK unified ideographs; a single such character counts
    // as Chinese.
    return text.contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]")));
}

// The usage and a refused command line speak the desktop's language: under a
// Chinese locale every description of the usage is Chinese, under another
// the usage has no Chinese at all.
TEST_F(ProgramRun, TheUsageAndARefusalSpeakTheDesktopLanguage) {
    const struct {
        const char* locale;
        bool chinese;
        const char* usage;
        const char* refusal;
    } cases[] = {
        {"zh_CN.UTF-8", true, "用法：", "morrigalstane: --device “x”不是设备编号\n"},
        {"en_US.UTF-8", false, "Usage:", "morrigalstane: --device \"x\" is not a device number\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        extraEnv["LC_ALL"] = c.locale;
        const Result help = run({"--help"});
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_TRUE(help.out.startsWith(QString::fromUtf8(c.usage) + "\n"))
            << help.out.toStdString();
        int described = 0;
        for (const QString& line : help.out.split('\n')) {
            // Lines indented six spaces are option descriptions.
            if (line.startsWith("      ")) {
                ++described;
                EXPECT_EQ(hasChinese(line), c.chinese) << line.toStdString();
            }
        }
        // More than 20 descriptions must be checked, so a usage that lost its descriptions cannot
        // pass.
        EXPECT_GT(described, 20);
        // A device that is not a number is refused before any recording starts.
        const Result refused = run({"--headless", "--device", "x"});
        EXPECT_EQ(refused.exitCode, 2);
        EXPECT_TRUE(refused.err.startsWith(QString::fromUtf8(c.refusal)))
            << refused.err.toStdString();
        EXPECT_EQ(hasChinese(refused.err), c.chinese) << refused.err.toStdString();
    }
}

// Without a sound server (and no card answering ALSA's default device) the
// failure is one line of ours in the interface language, with what to try;
// alsa-lib prints nothing of its own.
TEST_F(ProgramRun, NoSoundServerIsSaidInTheInterfaceLanguage) {
    // Points PulseAudio clients at a socket path that does not exist in the temporary folder, so
    // no sound server answers.
    extraEnv["PULSE_SERVER"] = "unix:" + dir.filePath("no-such-server");
    const struct {
        const char* language;
        const char* failure;
        const char* hint;
        const char* deviceLine;
    } cases[] = {
        {"en", "cannot record from device 0 (Default input (ALSA default)): ",
         "Is a sound server (PulseAudio or PipeWire) running?", "0\tDefault input (ALSA default)"},
        {"zh_CN", "无法从设备 0（默认录音设备 (default)）录音：不能打开录音输入设备：",
         "声音服务器（PulseAudio 或 PipeWire）是否在运行？", "0\t默认录音设备 (default)"},
    };
    for (const auto& c : cases) {
        QProcess p;
        p.setProcessEnvironment(environment());
        // Uses QProcess directly, because a run that does not end means a device answered, and the
        // test must skip rather than fail.
        p.start(MG_PROGRAM,
                {"--headless", "--records", dir.filePath("recs"), "--language", c.language});
        // Not finishing in time means recording started; the process is killed and reaped before
        // the skip.
        if (!p.waitForFinished(kSafetyMs)) {
            p.kill();
            p.waitForFinished();
            GTEST_SKIP() << "a sound card answers ALSA's default device here";
        }
        const Result r{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                       QString::fromUtf8(p.readAllStandardError())};
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_FALSE(r.err.contains("ALSA lib")) << r.err.toStdString();
        const QStringList lines = r.err.split('\n', Qt::SkipEmptyParts);
        // Exactly two lines: the failure and the hint.
        ASSERT_EQ(lines.size(), 2) << r.err.toStdString();
        EXPECT_TRUE(lines[0].startsWith(QString::fromUtf8(c.failure))) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains("ALSA: ")) << "alsa-lib's words, in our line";
        EXPECT_TRUE(lines[1].startsWith(QString::fromUtf8(c.hint))) << lines[1].toStdString();
        EXPECT_TRUE(lines[1].contains("--list-devices"));
        // Listing devices still succeeds without a server.
        const Result list = run({"--list-devices", "--language", c.language});
        EXPECT_EQ(list.exitCode, 0);
        EXPECT_TRUE(list.out.startsWith(QString::fromUtf8(c.deviceLine) + "\n"))
            << list.out.toStdString();
        if (QString(c.language) == "en") {
            // English throughout: a Chinese text shown here went untranslated.
            EXPECT_FALSE(hasChinese(r.out + r.err + list.out + list.err))
                << (r.err + list.out).toStdString();
        }
    }
}

// True once `pid` has a handler for SIGINT (it reads /proc, no timing).
bool catchesSigint(qint64 pid) {
    QFile status(QString("/proc/%1/status").arg(pid));
    // An unreadable status, as when the process has already gone, counts as no handler.
    if (!status.open(QIODevice::ReadOnly)) {
        return false;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:")) {
            // SigCgt is a hexadecimal mask of caught signals, with bit n-1 for signal n. SIGINT is
            // 2, so bit 1 decides: a mask of 2 means caught.
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGINT - 1)) & 1;
        }
    }
    return false;
}

TEST_F(ProgramRun, InterruptedFileInputFinishesWhatRunsAndSaysSo) {
    writeSettings("[General]\nLCancel=0\nRCancel=0\n");
    // A minute of sound, played at its own pace: far from its end when stopped.
    const QByteArray data = eightBit(480000, 2, {{0, 0, 480000, 220}, {1, 0, 480000, 220}});
    ASSERT_TRUE(writeFile(dir.filePath("in.wav"), wavFile(2, 8, 8000, data)));
    QProcess p;
    p.setProcessEnvironment(environment());
    p.start(MG_PROGRAM,
            {"--input", dir.filePath("in.wav"), "--records", dir.filePath("recs"), "--realtime"});
    ASSERT_TRUE(p.waitForStarted(kSafetyMs));
    QDeadlineTimer safety(kSafetyMs);
    // The handler must be in place first: a SIGINT sent earlier would end the program by the
    // default action, not by its own stop.
    while (!catchesSigint(p.processId()) && !safety.hasExpired()) {
        QThread::msleep(10);
    }
    ::kill(static_cast<pid_t>(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(kSafetyMs));
    // A normal exit shows the handler ran and the program ended by itself.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    // Exit code 1 marks a run stopped before its input ended.
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(p.readAllStandardError().contains("stopped after"));
    EXPECT_TRUE(p.readAllStandardOutput().contains("of two-channel sound;"));
    // Whatever was kept is listed, and nothing listed is missing.
    Library library(dir.filePath("recs"));
    ASSERT_TRUE(library.LoadDatabase());
    QStringList listed;
    for (const LibraryEntry& e : library.entries()) {
        listed << e.text(LibraryEntry::FileName);
    }
    listed.sort();
    // The listed names, sorted, must equal the recordings on disk.
    EXPECT_EQ(QDir(dir.filePath("recs")).entryList({"*.wav"}, QDir::Files, QDir::Name), listed);
}

// A mistyped option never starts anything, the desktop program included (the
// tests run with a display, so a desktop start would not end by itself).
TEST_F(ProgramRun, MistypedOptionsAreRefusedWithTheUsageAndExitTwo) {
    const struct {
        QStringList args;
        const char* names;
    } cases[] = {
        {{"--bogus"}, "bogus"},
        {{"--headles"}, "headles"},
        {{"--records", dir.filePath("r"), "--recrods", dir.filePath("s")}, "recrods"},
        {{"--input", dir.filePath("in.wav"), "--realtim"}, "realtim"},
        {{"--headless", "--device", "0", "-x"}, "'x'"},
        {{"leftover"}, "leftover"},
        {{"--records"}, "--records"},
        {{"--list-devices", "--start", "2024-05-17 14:03:27"}, "--start"},
    };
    for (const auto& c : cases) {
        const std::string what = c.args.join(' ').toStdString();
        // A 20 s limit instead of the default, since a desktop program started by mistake would
        // not end by itself.
        const Result r = run(c.args, 20000);
        EXPECT_EQ(r.exitCode, 2) << what;
        EXPECT_TRUE(r.err.startsWith("morrigalstane: ")) << what << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.names)) << what << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("Usage:")) << what;
        EXPECT_TRUE(r.out.isEmpty()) << what;
    }
    // The --records folder of a refused run is never created.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("r"))) << "nothing is written";
}

TEST_F(ProgramRun, HelpAndVersion) {
    const Result help = run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* option : {"--input", "--records", "--start", "--realtime", "--headless",
                               "--device", "--list-devices", "--version"}) {
        EXPECT_TRUE(help.out.contains(option)) << option;
    }
    const Result version = run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.startsWith("morrigalstane ")) << version.out.toStdString();
    // The version text must end in a digit.
    EXPECT_TRUE(version.out.trimmed().back().isDigit());
}

}  // namespace
