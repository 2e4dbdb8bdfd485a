// The windows as a user on a desktop meets them: the first-run question
// closed without an answer, where the windows and start-up boxes appear, and
// one program per user, on a real X server with a window manager.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include "tests/e2e/E2eSession.h"
#include "tests/support/PulseServer.h"

namespace {

using namespace e2e;

const QString kCaption = "Morrigalstane";
const QString kFirstRunTitle = QString::fromUtf8("确认");

// A window's centre is within this of the screen's centre (window-manager
// frames and the notification area's strip move it a little).
constexpr int kCentreSlack = 40;

class WindowsE2e : public ::testing::Test {
protected:
    mgtest::PulseServer pulse;
    XSession x{XSession::Tray::Yes};
    QProcess other;  // another program's window, already on the screen

    void SetUp() override {
        ASSERT_TRUE(pulse.ok()) << pulse.error().toStdString();
        ASSERT_TRUE(x.ok()) << x.error().toStdString();
        // With a window on the screen the window manager places new windows
        // beside it unless they ask for a place of their own.
        other.setProcessEnvironment(x.env());
        other.start("xmessage", {"-geometry", "+0+0", "another program"});
        ASSERT_TRUE(other.waitForStarted(kSafetyMs));
        // (xmessage gives no process id to the window manager.)
        ASSERT_TRUE(
            x.waitForWindow([](const Window& w) { return w.title == "xmessage"; }).has_value());
    }
    void TearDown() override {
        other.kill();
        other.waitForFinished(kSafetyMs);
    }

    std::optional<Window> waitForTitle(const Program& p, const QString& title) {
        return x.waitForWindow(
            [&](const Window& w) { return w.pid == p.pid() && w.title == title; });
    }
    std::optional<Window> waitForMainWindow(const Program& p) {
        return x.waitForWindow([&](const Window& w) {
            return w.pid == p.pid() && w.title == kCaption && w.height == 280;
        });
    }
};

void expectCentred(const Window& w, const char* what) {
    const int dx = w.x + w.width / 2 - XSession::kScreenWidth / 2;
    const int dy = w.y + w.height / 2 - XSession::kScreenHeight / 2;
    EXPECT_LE(std::abs(dx), kCentreSlack) << what << " at " << w.x << "," << w.y;
    EXPECT_LE(std::abs(dy), kCentreSlack) << what << " at " << w.x << "," << w.y;
}

QString storedMixerMode(const UserHome& home) {
    return QSettings(home.settingsFile(), QSettings::IniFormat).value("MixerMode").toString();
}

// Any way of closing the first-run question but 否 keeps two channels.
TEST_F(WindowsE2e, ClosingTheFirstRunQuestionKeepsTwoChannels) {
    enum class How { Escape, AltF4, TitleBarClose };
    const std::pair<How, const char*> ways[] = {
        {How::Escape, "Escape"}, {How::AltF4, "Alt+F4"}, {How::TitleBarClose, "window close"}};
    for (const auto& [how, name] : ways) {
        SCOPED_TRACE(name);
        UserHome home;
        ASSERT_TRUE(home.ok());
        Program program(home.env(&x, &pulse));
        ASSERT_TRUE(program.start({"--records=" + home.path("records")}));
        const auto question = waitForTitle(program, kFirstRunTitle);
        ASSERT_TRUE(question.has_value()) << "no first-run question";
        x.screenshot(QStringLiteral("windows-first-question"));
        expectCentred(*question, "the first-run question");
        switch (how) {
            case How::Escape:
                ASSERT_TRUE(x.keys(question->id, {"Escape"}));
                break;
            case How::AltF4:
                ASSERT_TRUE(x.keys(question->id, {"alt+F4"}));
                break;
            case How::TitleBarClose:
                ASSERT_TRUE(x.closeWindow(question->id));
                break;
        }
        const auto main = waitForMainWindow(program);
        ASSERT_TRUE(main.has_value()) << "no main window";
        EXPECT_EQ(main->width, 625) << "two-channel width";
        expectCentred(*main, "the main window");
        ASSERT_TRUE(x.closeWindow(main->id));
        ASSERT_TRUE(program.waitForExit());
        EXPECT_EQ(program.exitCode(), 0) << program.err().toStdString();
        EXPECT_EQ(storedMixerMode(home), "1");
    }
}

// The claim comes before the first-run question: a second start while it is
// open is refused as "already running", with its own records folder too, and
// neither takes the first one's lock or socket.
TEST_F(WindowsE2e, ASecondStartDuringTheFirstRunQuestionIsRefusedAsAlreadyRunning) {
    UserHome home;
    ASSERT_TRUE(home.ok());
    Program first(home.env(&x, &pulse));
    ASSERT_TRUE(first.start({"--records", home.path("records")}));
    const auto question = waitForTitle(first, kFirstRunTitle);
    ASSERT_TRUE(question.has_value()) << "no first-run question";
    const QString socket = home.path("runtime/morrigalstane.socket");
    EXPECT_TRUE(QFileInfo::exists(socket));

    for (const QString& records : {home.path("records"), home.path("elsewhere")}) {
        SCOPED_TRACE(records.toStdString());
        Program second(home.env(&x, &pulse));
        ASSERT_TRUE(second.start({"--records", records}));
        const auto box = waitForTitle(second, kCaption);
        x.screenshot(QStringLiteral("windows-second-refused"));
        ASSERT_TRUE(box.has_value()) << "no box from the second start";
        EXPECT_LT(box->width, 600) << "a box, not a main window";
        EXPECT_EQ(x.windowsOf(second.pid()).size(), 1u) << "no question, no folder message";
        expectCentred(*box, "the refusal");
        ASSERT_TRUE(x.keys(box->id, {"Return"}));
        ASSERT_TRUE(second.waitForExit());
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_FALSE(QFileInfo::exists(QDir(records).filePath("database.dat")));
        EXPECT_TRUE(QFileInfo::exists(socket)) << "the running one's socket was taken";
    }

    ASSERT_TRUE(first.running());
    ASSERT_TRUE(x.keys(question->id, {"Return"}));
    const auto main = waitForMainWindow(first);
    ASSERT_TRUE(main.has_value());
    ASSERT_TRUE(x.closeWindow(main->id));
    ASSERT_TRUE(first.waitForExit());
    EXPECT_EQ(first.exitCode(), 0) << first.err().toStdString();
}

// The library window opens at its designed height, as wide as its columns
// need, and the window manager can maximise it, as any window on the desktop.
TEST_F(WindowsE2e, TheLibraryWindowMaximises) {
    UserHome home;
    ASSERT_TRUE(home.ok());
    home.writeSettings("MixerMode=1\n");
    Program program(home.env(&x, &pulse));
    ASSERT_TRUE(program.start({"--records", home.path("records")}));
    const auto main = waitForMainWindow(program);
    ASSERT_TRUE(main.has_value());
    ASSERT_TRUE(x.click(main->id, 13 + 56, 248 + 14));  // the library button
    const QString title = QString::fromUtf8("音频库");
    const auto library = waitForTitle(program, title);
    ASSERT_TRUE(library.has_value()) << "the library window did not open";
    EXPECT_GE(library->width, 586);
    EXPECT_EQ(library->height, 271);
    expectCentred(*library, "the library window");
    QString out;
    ASSERT_EQ(run("wmctrl", {"-i", "-r", library->id, "-b", "add,maximized_vert,maximized_horz"},
                  x.env(), &out),
              0)
        << out.toStdString();
    const auto maximised = x.waitForWindow([&](const Window& w) {
        return w.id == library->id && w.width > XSession::kScreenWidth - 40 &&
               w.height > XSession::kScreenHeight - 120;
    });
    x.screenshot(QStringLiteral("windows-library-maximised"));
    EXPECT_TRUE(maximised.has_value()) << "not maximised";
    ASSERT_TRUE(x.closeWindow(library->id));
    ASSERT_TRUE(x.closeWindow(main->id));
    ASSERT_TRUE(program.waitForExit());
    EXPECT_EQ(program.exitCode(), 0) << program.err().toStdString();
}

}  // namespace
