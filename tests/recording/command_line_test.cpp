// The command line: which mode, which values, and what is refused.
#include <gtest/gtest.h>

#include "app/cli/CommandLine.h"
#include "app/i18n/Language.h"

namespace {

using Mode = CommandLine::Mode;

// Expected mode for each argument list. An empty list is the desktop. Qt's own options such as
// -platform, -style and -reverse pass through to the desktop. Values may come as "--opt value" or
// "--opt=value".
TEST(CommandLineParse, ModesAndValues) {
    const struct {
        QStringList args;
        Mode mode;
    } cases[] = {
        {{}, Mode::Desktop},
        {{"-platform", "offscreen"}, Mode::Desktop},
        {{"--records=/r", "-style", "fusion", "-reverse"}, Mode::Desktop},
        {{"--records", "/r"}, Mode::Desktop},
        {{"--input", "a.wav"}, Mode::Input},
        {{"--input=a.wav", "--realtime"}, Mode::Input},
        {{"--headless"}, Mode::Headless},
        {{"--headless", "--device", "1", "--records", "/r"}, Mode::Headless},
        {{"--list-devices"}, Mode::ListDevices},
        {{"--help"}, Mode::Help},
        {{"-h"}, Mode::Help},
        {{"--version"}, Mode::Version},
        {{"--minimized"}, Mode::Desktop},
    };
    for (const auto& c : cases) {
        const CommandLine cl = CommandLine::parse(c.args);
        // On a mismatch the parser's error is printed with the arguments.
        EXPECT_EQ(cl.mode, c.mode)
            << c.args.join(' ').toStdString() << ": " << cl.error.toStdString();
    }
    // One parse carries every input-mode value at once.
    const CommandLine in = CommandLine::parse(
        {"--input", "x.wav", "--records", "out", "--start", "2024-05-17 14:03:27", "--realtime"});
    EXPECT_EQ(in.inputFile, "x.wav");
    EXPECT_EQ(in.recordsDir, "out");
    ASSERT_TRUE(in.start.has_value());
    // The start has no zone in the text and is compared as a plain local date and time.
    EXPECT_EQ(*in.start, QDateTime(QDate(2024, 5, 17), QTime(14, 3, 27)));
    EXPECT_TRUE(in.realtime);
    const CommandLine live = CommandLine::parse({"--headless", "--device=3"});
    EXPECT_EQ(live.device, 3);
    // --web takes a bare port, 0 included, or an IPv4 address or bracketed IPv6 address with a
    // port. The value is kept as the text given.
    for (const char* web : {"8080", "0", "127.0.0.1:8080", "0.0.0.0:80", "[::1]:8080"}) {
        const CommandLine served = CommandLine::parse({"--headless", "--web", web});
        EXPECT_EQ(served.mode, Mode::Headless) << served.error.toStdString();
        EXPECT_EQ(served.web, web);
    }
    EXPECT_EQ(CommandLine::parse({"--headless", "--web=9000"}).web, "9000");
    EXPECT_TRUE(CommandLine::parse({"--minimized"}).minimized);
    EXPECT_FALSE(CommandLine::parse({"--records", "/r"}).minimized);
    // Options that were not given stay empty optionals rather than zero.
    EXPECT_FALSE(live.preRollMs.has_value());
    EXPECT_FALSE(live.onRecording.has_value());
}

// The seconds become whole milliseconds: 1.2345 s is 1234.5 ms and gives 1235. Spaces around the
// number are accepted, and 0 is allowed.
TEST(CommandLineParse, PreRollSecondsAndTheCommand) {
    const struct {
        QStringList args;
        int ms;
    } cases[] = {
        {{"--input", "a.wav", "--pre-roll", "0.5"}, 500},
        {{"--headless", "--pre-roll=10"}, 10000},
        {{"--headless", "--pre-roll", "0"}, 0},
        {{"--headless", "--pre-roll", "1.2345"}, 1235},
        {{"--headless", "--pre-roll", " 2 "}, 2000},
    };
    for (const auto& c : cases) {
        const CommandLine cl = CommandLine::parse(c.args);
        ASSERT_NE(cl.mode, Mode::Invalid) << cl.error.toStdString();
        EXPECT_EQ(cl.preRollMs, c.ms) << c.args.join(' ').toStdString();
    }
    // The command is kept as one text, with its spaces and quotes untouched; the parser does not
    // split it.
    const CommandLine cmd =
        CommandLine::parse({"--headless", "--on-recording", "/usr/bin/up load --to 'a b'"});
    EXPECT_EQ(cmd.onRecording, "/usr/bin/up load --to 'a b'");
}

TEST(CommandLineParse, RetentionOptions) {
    const CommandLine cl =
        CommandLine::parse({"--headless", "--keep-days", "30", "--keep-gb=500", "--min-free-mb",
                            "2048", "--keep-commented", "0"});
    ASSERT_NE(cl.mode, Mode::Invalid) << cl.error.toStdString();
    EXPECT_EQ(cl.keepDays, 30);
    EXPECT_EQ(cl.keepGB, 500);
    EXPECT_EQ(cl.minFreeMB, 2048);
    EXPECT_EQ(cl.keepCommented, 0);
    // Retention options that were not given all test as false.
    const CommandLine none = CommandLine::parse({"--input", "a.wav"});
    EXPECT_FALSE(none.keepDays || none.keepGB || none.minFreeMB || none.keepCommented);
}

TEST(CommandLineParse, ValueSpellingsReachEveryMode) {
    // Both spellings of a value reach every mode, the desktop too.
    for (const QStringList& args : {QStringList{"--records=/a b"}, QStringList{"--records", "/a b"},
                                    QStringList{"--headless", "--records=/a b"}}) {
        // A value with a space stays whole in both spellings, whatever the mode.
        EXPECT_EQ(CommandLine::parse(args).recordsDir, "/a b") << args.join(' ').toStdString();
    }
    // The interface language goes with every mode.
    for (const QStringList& args :
         {QStringList{"--language", "en"}, QStringList{"--language=en", "--records", "/r"},
          QStringList{"--headless", "--language", "en"},
          QStringList{"--input=a.wav", "--language=en"},
          QStringList{"--list-devices", "--language", "en"}}) {
        // --language is accepted beside every mode, alone or with other options.
        const CommandLine cl = CommandLine::parse(args);
        EXPECT_NE(cl.mode, Mode::Invalid) << args.join(' ').toStdString();
        EXPECT_EQ(cl.language, "en") << args.join(' ').toStdString();
    }
}

// The reasons in English, the committed translation of their source texts.
TEST(CommandLineParse, RefusedWithAReason) {
    // English is installed so the reasons can be matched as English text.
    ASSERT_TRUE(i18n::install(i18n::Language::English));
    // Each reason is matched as part of the error. The cases sit on the edges: 10.001 is just past
    // the pre-roll maximum of 10, a comma decimal and "nan" are refused, 36501 is one past 36500
    // days, 65536 is one past the highest port, a host name and an octet of 256 are not addresses,
    // and unknown options are named without their dashes.
    const struct {
        QStringList args;
        const char* reason;
    } cases[] = {
        {{"--input"}, "Missing value"},
        {{"--records="}, "--records needs a value"},
        {{"--bogus"}, "Unknown option 'bogus'"},
        {{"--headles"}, "Unknown option 'headles'"},
        {{"-bogus"}, "Unknown option 'bogus'"},
        {{"--records", "/r", "--recrods", "/s"}, "Unknown option 'recrods'"},
        {{"recordings"}, "unexpected argument \"recordings\""},
        {{"--headless", "-platform", "xcb"}, "-platform goes with the desktop program"},
        {{"--list-devices", "--help"}, "choose one"},
        {{"--input", "a.wav", "--headless"}, "choose one"},
        {{"--input", "a.wav", "--start", "17.05.2024"}, "YYYY-MM-DD HH:MM:SS"},
        {{"--input", "a.wav", "--start", "2024-02-30 10:00:00"}, "YYYY-MM-DD HH:MM:SS"},
        {{"--input", "a.wav", "--device", "1"}, "--device goes with --headless"},
        {{"--headless", "--realtime"}, "--realtime goes with --input"},
        {{"--start", "2024-05-17 14:03:27"}, "--start goes with --input"},
        {{"--headless", "--device", "x"}, "not a device number"},
        {{"--headless", "--device", "-1"}, "not a device number"},
        {{"--headless", "--pre-roll", "10.001"}, "from 0 to 10"},
        {{"--headless", "--pre-roll", "-1"}, "from 0 to 10"},
        {{"--headless", "--pre-roll", "0,5"}, "from 0 to 10"},
        {{"--headless", "--pre-roll", "nan"}, "from 0 to 10"},
        {{"--headless", "--pre-roll"}, "Missing value"},
        {{"--list-devices", "--pre-roll", "1"}, "--pre-roll goes with --input or --headless"},
        {{"--pre-roll", "1"}, "--pre-roll goes with --input or --headless"},
        {{"--version", "--on-recording", "x"}, "--on-recording goes with --input or --headless"},
        {{"--list-devices", "--records", "r"},
         "--records goes with the desktop program, --input or --headless"},
        {{"--headless", "--loud"}, "Unknown option 'loud'"},
        {{"--web", "8080"}, "--web goes with --headless"},
        {{"--headless", "--minimized"}, "--minimized goes with the desktop program"},
        {{"--input", "a.wav", "--web", "8080"}, "--web goes with --headless"},
        {{"--headless", "--web"}, "Missing value"},
        {{"--headless", "--web", "http"}, "is not [ADDRESS:]PORT"},
        {{"--headless", "--web", "65536"}, "is not [ADDRESS:]PORT"},
        {{"--headless", "--web", "localhost:8080"}, "is not [ADDRESS:]PORT"},
        {{"--headless", "--web", "256.1.1.1:80"}, "is not [ADDRESS:]PORT"},
        {{"--headless", "--keep-days", "-1"}, "--keep-days \"-1\" is not a whole number from 0"},
        {{"--headless", "--keep-days", "36501"}, "from 0 to 36500"},
        {{"--headless", "--keep-gb", "1.5"}, "--keep-gb \"1.5\" is not a whole number"},
        {{"--input", "a.wav", "--keep-commented", "2"}, "from 0 to 1"},
        {{"--keep-days", "3"}, "--keep-days goes with --input or --headless"},
    };
    // contains() lets the full error add the option's value or the usage around the key reason.
    for (const auto& c : cases) {
        const CommandLine cl = CommandLine::parse(c.args);
        EXPECT_EQ(cl.mode, Mode::Invalid) << c.args.join(' ').toStdString();
        EXPECT_TRUE(cl.error.contains(c.reason))
            << c.args.join(' ').toStdString() << ": " << cl.error.toStdString();
    }
    // Chinese is installed again so later tests in the same process see it.
    i18n::install(i18n::Language::Chinese);
}

}  // namespace
