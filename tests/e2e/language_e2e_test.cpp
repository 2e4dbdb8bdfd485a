// A first start of the desktop program as a new user meets it, under an
// English and under a Chinese locale: the first-run question speaks the
// desktop's language and its accelerator key answers it.
#include <gtest/gtest.h>

#include <QSettings>

#include "tests/e2e/E2eSession.h"
#include "tests/support/PulseServer.h"
#include "tests/support/TsFile.h"

namespace {

using namespace e2e;

struct LocaleCase {
    const char* name;
    const char* lang;  // LANG and LC_ALL
    bool english;
};

void PrintTo(const LocaleCase& c, std::ostream* os) {
    *os << c.name;
}

class FirstStartInLocale : public ::testing::TestWithParam<LocaleCase> {
protected:
    mgtest::PulseServer pulse;
    XSession x{XSession::Tray::Yes};
    UserHome home;

    // A source text, or its English translation from the committed .ts file.
    QString shown(const char* context, const char* source) const {
        if (!GetParam().english) {
            return QString::fromUtf8(source);
        }
        QString error;
        const auto ts = mgtest::readTsFile(QStringLiteral(MG_TS_FILE), &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return mgtest::tsTranslation(ts, context, QString::fromUtf8(source));
    }
};

// "No" by its key: one channel, the 311-pixel window, and MixerMode 0 kept
// at the close.
TEST_P(FirstStartInLocale, QuestionInTheDesktopLanguageAnsweredByItsKey) {
    ASSERT_TRUE(pulse.ok()) << pulse.error().toStdString();
    ASSERT_TRUE(x.ok()) << x.error().toStdString();
    ASSERT_TRUE(home.ok());
    QProcessEnvironment env = home.env(&x, &pulse);
    env.remove("LANGUAGE");
    env.insert("LANG", GetParam().lang);
    env.insert("LC_ALL", GetParam().lang);
    Program program(env);
    ASSERT_TRUE(program.start({"--records", home.path("records")}));

    const QString title = shown("MessageBox", "确认");
    ASSERT_FALSE(title.isEmpty());
    const auto question = x.waitForWindow(
        [&](const Window& w) { return w.pid == program.pid() && w.title == title; });
    x.screenshot(QStringLiteral("language-%1-question").arg(GetParam().name));
    ASSERT_TRUE(question.has_value()) << "no first-run question titled " << title.toStdString();
    ASSERT_TRUE(x.keys(question->id, {"n"}));

    const auto main = x.waitForWindow([&](const Window& w) {
        return w.pid == program.pid() && w.title == "Morrigalstane" && w.height == 280;
    });
    x.screenshot(QStringLiteral("language-%1-main").arg(GetParam().name));
    ASSERT_TRUE(main.has_value()) << "no main window";
    EXPECT_EQ(main->width, 311) << "the key chose one channel";
    ASSERT_TRUE(x.closeWindow(main->id));
    ASSERT_TRUE(program.waitForExit());
    EXPECT_EQ(program.exitCode(), 0) << program.err().toStdString();
    QSettings stored(home.settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(stored.value("MixerMode").toString(), "0");
    EXPECT_FALSE(stored.contains("Language")) << "the language is never written";
}

INSTANTIATE_TEST_SUITE_P(Locales, FirstStartInLocale,
                         ::testing::Values(LocaleCase{"English", "en_US.UTF-8", true},
                                           LocaleCase{"Chinese", "zh_CN.UTF-8", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
