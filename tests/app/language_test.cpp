// The choice of the interface language, the English translation compiled
// into the program, and the completeness of that translation: lupdate reads
// the sources into a copy of the .ts file, and every text must come out
// finished, with the same placeholders, accelerators and line breaks.
#include "app/i18n/Language.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include "tests/support/TsFile.h"

using i18n::Language;

namespace {

struct ChoiceCase {
    const char* name;
    QString option;
    QString setting;
    QStringList uiLanguages;
    Language expected;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) {
    *os << c.name;
}

class LanguageChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(LanguageChoice, OptionThenSettingThenDesktop) {
    const ChoiceCase& c = GetParam();
    EXPECT_EQ(i18n::choose(c.option, c.setting, c.uiLanguages), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LanguageChoice,
    ::testing::Values(
        ChoiceCase{"ChineseDesktop", "", "", {"zh-CN", "zh", "en"}, Language::Chinese},
        ChoiceCase{"TaiwanDesktop", "", "", {"zh-TW"}, Language::Chinese},
        ChoiceCase{"HongKongUnderscore", "", "", {"zh_HK"}, Language::Chinese},
        ChoiceCase{"EnglishDesktop", "", "", {"en-GB", "en"}, Language::English},
        ChoiceCase{"GermanDesktop", "", "", {"de-DE", "de"}, Language::English},
        ChoiceCase{"GermanThenChinese", "", "", {"de-DE", "zh-CN"}, Language::Chinese},
        ChoiceCase{"EnglishBeforeChinese", "", "", {"en-US", "zh-CN"}, Language::English},
        ChoiceCase{"CLocale", "", "", {"C"}, Language::English},
        ChoiceCase{"NoLanguages", "", "", {}, Language::English},
        ChoiceCase{"SettingOverDesktop", "", "en", {"zh-CN"}, Language::English},
        ChoiceCase{"ChineseSetting", "", "zh_CN", {"en-US"}, Language::Chinese},
        ChoiceCase{"BlankSettingIgnored", "", "  ", {"zh-CN"}, Language::Chinese},
        ChoiceCase{"OptionOverSetting", "en", "zh_CN", {"zh-CN"}, Language::English},
        ChoiceCase{"ChineseOption", "zh", "en", {"en-US"}, Language::Chinese},
        ChoiceCase{"UntranslatedOption", "fr_FR", "zh_CN", {"zh-CN"}, Language::English}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LanguageCodes, CodeRoundTrip) {
    for (Language l : {Language::Chinese, Language::English}) {
        EXPECT_EQ(i18n::fromCode(i18n::code(l)), l);
    }
    EXPECT_FALSE(i18n::fromCode(QString()).has_value());
}

std::vector<mgtest::TsMessage> committedMessages() {
    QString error;
    auto messages = mgtest::readTsFile(QStringLiteral(MG_TS_FILE), &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_FALSE(messages.empty());
    return messages;
}

// The compiled translation answers every text of the .ts file; Chinese
// (the source language) installs no translation at all.
TEST(EmbeddedTranslation, EveryTextTranslatesAsTheTsFileSays) {
    const auto messages = committedMessages();
    ASSERT_TRUE(i18n::install(Language::English));
    EXPECT_EQ(i18n::current(), Language::English);
    for (const auto& m : messages) {
        const QByteArray context = m.context.toUtf8();
        const QByteArray source = m.source.toUtf8();
        const QByteArray comment = m.comment.toUtf8();
        EXPECT_EQ(QCoreApplication::translate(context, source,
                                              m.comment.isEmpty() ? nullptr : comment.constData()),
                  m.translation)
            << m.context.toStdString() << ": " << m.source.toStdString();
    }
    ASSERT_TRUE(i18n::install(Language::Chinese));
    EXPECT_EQ(i18n::current(), Language::Chinese);
    for (const auto& m : messages) {
        EXPECT_EQ(QCoreApplication::translate(m.context.toUtf8(), m.source.toUtf8()), m.source);
    }
}

QStringList placeholders(const QString& text) {
    QStringList found;
    auto it = QRegularExpression(QStringLiteral("%\\d")).globalMatch(text);
    while (it.hasNext()) {
        found << it.next().captured();
    }
    found.sort();
    return found;
}

bool hasAccelerator(const QString& text) {
    return QRegularExpression(QStringLiteral("&[^&\\s]")).match(text).hasMatch();
}

// What lupdate finds in the sources today, merged into a copy of the
// committed translations.
std::vector<mgtest::TsMessage> messagesOfTheSources() {
    QTemporaryDir dir;
    const QString copy = dir.filePath("check_en.ts");
    EXPECT_TRUE(QFile::copy(QStringLiteral(MG_TS_FILE), copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    QStringList args = {"-silent",
                        "-I",
                        QStringLiteral(MG_SOURCE_DIR_FOR_LUPDATE),
                        "-locations",
                        "none",
                        "-no-obsolete",
                        "-source-language",
                        "zh_CN",
                        "-target-language",
                        "en"};
    args << QStringLiteral(MG_TRANSLATED_DIRS).split(u'|') << "-ts" << copy;
    QProcess lupdate;
    lupdate.start(QStringLiteral(MG_LUPDATE), args);
    EXPECT_TRUE(lupdate.waitForFinished(120000));
    EXPECT_EQ(lupdate.exitCode(), 0) << lupdate.readAllStandardError().toStdString();
    QString error;
    auto messages = mgtest::readTsFile(copy, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return messages;
}

TEST(TranslationCompleteness, EverySourceTextHasAFinishedEnglishText) {
    const auto messages = messagesOfTheSources();
    ASSERT_FALSE(messages.empty());
    for (const auto& m : messages) {
        const std::string where = m.context.toStdString() + ": \"" + m.source.toStdString() + '"';
        EXPECT_TRUE(m.type.isEmpty()) << where << " is " << m.type.toStdString();
        EXPECT_FALSE(m.translation.trimmed().isEmpty()) << where << " has no English text";
        EXPECT_EQ(placeholders(m.translation), placeholders(m.source)) << where;
        EXPECT_EQ(hasAccelerator(m.translation), hasAccelerator(m.source)) << where;
        EXPECT_EQ(m.translation.count(u'\n'), m.source.count(u'\n')) << where;
    }
}

// Texts the program writes into its files, or names that are no text of
// the interface: they must stay out of the translation.
const QSet<QString> kUntranslated = {
    QStringLiteral("左"),           QStringLiteral("右"),
    QStringLiteral("单声"),  // channel texts
    QStringLiteral("否"),           QStringLiteral("部分"),
    QStringLiteral("是"),            // listened texts
    QStringLiteral("宋体"),          // font family
    QStringLiteral("模拟录音设备"),  // the simulated device of the file input
};

QString unescape(const QString& literal) {
    QString out;
    for (int i = 0; i < literal.size(); ++i) {
        if (literal[i] == u'\\' && i + 1 < literal.size()) {
            const QChar c = literal[++i];
            out += c == u'n' ? QChar(u'\n') : c == u'r' ? QChar(u'\r') : c;
        } else {
            out += literal[i];
        }
    }
    return out;
}

// The line up to a "//" that stands outside any string.
QString withoutComment(const QString& line) {
    bool inString = false;
    for (int i = 0; i + 1 < line.size(); ++i) {
        if (line[i] == u'\\') {
            ++i;
        } else if (line[i] == u'"') {
            inString = !inString;
        } else if (!inString && line[i] == u'/' && line[i + 1] == u'/') {
            return line.left(i);
        }
    }
    return line;
}

struct Literal {
    QString where;  // file:line
    QString text;
};

// Every string literal outside comments in the sources that go through the
// translation; `files` counts the files read. resources/ holds build tools.
std::vector<Literal> literalsOfTheCode(bool withResources, int* files) {
    const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\""));
    std::vector<Literal> out;
    *files = 0;
    for (const QString& dir : QStringLiteral(MG_TRANSLATED_DIRS).split(u'|')) {
        if (!withResources && dir.endsWith(QLatin1String("/resources"))) {
            continue;
        }
        QDirIterator it(dir, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
                ADD_FAILURE() << "cannot read " << f.fileName().toStdString();
                continue;
            }
            ++*files;
            int lineNo = 0;
            for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n')) {
                ++lineNo;
                auto m = literal.globalMatch(withoutComment(line));
                while (m.hasNext()) {
                    out.push_back({f.fileName() + u':' + QString::number(lineNo),
                                   unescape(m.next().captured(1))});
                }
            }
        }
    }
    return out;
}

// A Chinese text in the code that lupdate did not find is shown untranslated
// (or is a file text, listed above).
TEST(TranslationCompleteness, EveryChineseLiteralInTheCodeIsTranslated) {
    QSet<QString> sources;
    for (const auto& m : messagesOfTheSources()) {
        sources.insert(m.source);
    }
    ASSERT_FALSE(sources.isEmpty());
    const QRegularExpression chinese(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
    int files = 0;
    for (const Literal& l : literalsOfTheCode(true, &files)) {
        if (!l.text.contains(chinese) || kUntranslated.contains(l.text)) {
            continue;
        }
        EXPECT_TRUE(sources.contains(l.text))
            << l.where.toStdString() << " \"" << l.text.toStdString()
            << "\" does not go through the translation";
    }
    EXPECT_GT(files, 0);
}

// Literals with English words that are no text of the interface: what the
// program writes into other programs' files.
const QSet<QString> kNotShown = {
    QStringLiteral("Comment=Voice-activated recorder, started with the session\n"),
};

// Three English words in a row outside the translation would be shown in
// English in the Chinese interface: every sentence a user reads (a line on
// the terminal, a box, a status) goes through it, with Chinese at the source.
TEST(TranslationCompleteness, NoEnglishSentenceInTheCodeBypassesTheTranslation) {
    const QRegularExpression sentence(QStringLiteral("\\b[a-z]+(?: [a-z']+){2,}\\b"));
    int files = 0;
    for (const Literal& l : literalsOfTheCode(false, &files)) {
        EXPECT_TRUE(!sentence.match(l.text).hasMatch() || kNotShown.contains(l.text))
            << l.where.toStdString() << " \"" << l.text.toStdString()
            << "\" is English outside the translation";
    }
    EXPECT_GT(files, 0);
}

}  // namespace
