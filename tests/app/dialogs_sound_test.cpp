// Opening the desktop's sound settings; placing the main window.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <map>

#include "app/dialogs/SoundSettings.h"
#include "ui/DialogLook.h"

namespace {

// Each case lists the programs the lookup will find, in the order given. It also gives the program
// and arguments FindSoundSettingsCommand must return for them. An empty program means no command
// is expected at all.
struct Candidates {
    std::vector<const char*> installed;
    const char* program;  // "" when nothing can be run
    QStringList arguments;
};

// gtest calls this overload to name a parameter in failure output. It joins the installed names
// with "+", so one case prints as x-terminal-emulator+alsamixer.
void PrintTo(const Candidates& c, std::ostream* os) {
    if (c.installed.empty()) {
        *os << "nothing installed";
    }
    for (size_t i = 0; i < c.installed.size(); ++i) {
        *os << (i ? "+" : "") << c.installed[i];
    }
}

class SoundSettingsChoice : public ::testing::TestWithParam<Candidates> {};

TEST_P(SoundSettingsChoice, FirstInstalledCandidateWins) {
    const Candidates& c = GetParam();
    std::map<QString, QString> paths;
    for (const char* name : c.installed) {
        paths[QString::fromLatin1(name)] = QStringLiteral("/usr/bin/") + QString::fromLatin1(name);
    }
    // The lookup answers /usr/bin/<name> only for listed names, and an empty QString for the rest.
    // The cases below show that an empty answer counts as not installed.
    const auto command = FindSoundSettingsCommand([&paths](const QString& name) {
        const auto it = paths.find(name);
        return it == paths.end() ? QString() : it->second;
    });
    // An empty expected program means the lookup must yield no command, not a command with an
    // empty program.
    if (QString::fromLatin1(c.program).isEmpty()) {
        EXPECT_FALSE(command.has_value());
        return;
    }
    ASSERT_TRUE(command.has_value());
    EXPECT_EQ(command->program, QString::fromLatin1(c.program));
    EXPECT_EQ(command->arguments, c.arguments);
}

// pavucontrol wins over everything and runs with no arguments. gnome-control-center gets "sound".
// A terminal runs alsamixer through -e and alsamixer's full path. Either half of that pair alone
// gives no command.
INSTANTIATE_TEST_SUITE_P(
    Installed, SoundSettingsChoice,
    ::testing::Values(Candidates{{"pavucontrol", "gnome-control-center", "x-terminal-emulator",
                                  "alsamixer"},
                                 "/usr/bin/pavucontrol",
                                 {}},
                      Candidates{{"gnome-control-center", "x-terminal-emulator", "alsamixer"},
                                 "/usr/bin/gnome-control-center",
                                 {"sound"}},
                      Candidates{{"x-terminal-emulator", "alsamixer"},
                                 "/usr/bin/x-terminal-emulator",
                                 {"-e", "/usr/bin/alsamixer"}},
                      Candidates{{"alsamixer"}, "", {}},
                      Candidates{{"x-terminal-emulator"}, "", {}}, Candidates{{}, "", {}}));

// Real programs on PATH: the chosen one is started with its arguments.
class SoundSettingsStart : public ::testing::Test {
protected:
    // Each test installs its scripts here and makes this directory the whole PATH, so only those
    // scripts can be found.
    QTemporaryDir bin;
    // Read when the fixture is built and put back in TearDown, so later tests see the PATH they
    // started with.
    QByteArray savedPath = qgetenv("PATH");

    void TearDown() override { qputenv("PATH", savedPath); }

    // A program that writes its name and arguments to `<name>.ran`.
    void install(const QString& name) {
        QFile script(bin.filePath(name));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script writes "$0 $*" to a temporary file and renames it. This way trace() never
        // opens a half-written trace. The expectations show that $0 is the script's full path in
        // bin.
        script.write(
            "#!/bin/sh\necho \"$0 $*\" > \"$0.ran.tmp\" && /bin/mv \"$0.ran.tmp\" \"$0.ran\"\n");
        script.close();
        // Without the owner's execute bit the script could not be started as a program.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Waits for the started program's trace; "" if it never ran.
    QString trace(const QString& name) {
        QFile ran(bin.filePath(name + ".ran"));
        // The trace may appear only after OpenSoundSettings has returned. The loop polls every 20
        // ms for up to 30 s before giving up with an empty string.
        QDeadlineTimer deadline(30000);
        while (!ran.exists() && !deadline.hasExpired()) {
            QThread::msleep(20);
        }
        return ran.open(QIODevice::ReadOnly) ? QString::fromUtf8(ran.readAll()).trimmed()
                                             : QString();
    }
};

TEST_F(SoundSettingsStart, StartsTheGnomePanelWithItsArgument) {
    ASSERT_TRUE(bin.isValid());
    install("gnome-control-center");
    install("alsamixer");
    qputenv("PATH", bin.path().toLocal8Bit());
    EXPECT_TRUE(OpenSoundSettings());
    // With alsamixer installed but no terminal, only the panel can run. Its trace is its own path
    // followed by the one argument.
    EXPECT_EQ(trace("gnome-control-center"), bin.filePath("gnome-control-center") + " sound");
}

TEST_F(SoundSettingsStart, AlsamixerInATerminal) {
    ASSERT_TRUE(bin.isValid());
    install("x-terminal-emulator");
    install("alsamixer");
    qputenv("PATH", bin.path().toLocal8Bit());
    EXPECT_TRUE(OpenSoundSettings());
    EXPECT_EQ(trace("x-terminal-emulator"),
              bin.filePath("x-terminal-emulator") + " -e " + bin.filePath("alsamixer"));
}

TEST_F(SoundSettingsStart, NothingInstalledIsReported) {
    ASSERT_TRUE(bin.isValid());
    qputenv("PATH", bin.path().toLocal8Bit());
    EXPECT_FALSE(OpenSoundSettings());
    // An empty bin means no trace file was written, so nothing was started.
    EXPECT_TRUE(QDir(bin.path()).entryList(QDir::Files).isEmpty());
}

TEST(MainWindowPlace, CentredHorizontallyTopKept) {
    QWidget window;
    const int screenWidth = window.screen()->geometry().width();
    for (int width : {311, 625}) {
        window.resize(width, 280);
        window.move(3, 77);
        window.show();
        CentreHorizontally(&window);
        // The frame is centred on the screen. For a screen at x 0 and 1920 wide with a 311-wide
        // frame, x = 960 − 155 = 805. The top stays where move() put it, for both widths.
        EXPECT_EQ(window.frameGeometry().x(), window.screen()->geometry().x() + screenWidth / 2 -
                                                  window.frameGeometry().width() / 2);
        EXPECT_EQ(window.y(), 77);
    }
}

}  // namespace
