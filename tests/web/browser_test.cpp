// The page in a real browser (Debian's chromium, headless, over the
// DevTools protocol): it lists the library, plays a recording to the end,
// edits a comment that the library file then holds, and shows a recording
// that ends while it is open without being reloaded.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include "tests/web/Chromium.h"
#include "tests/web/WebFixture.h"

namespace {

using WebBrowserTest = WebFixture;

QString rowSelector(const QString& file) {
    return QStringLiteral("document.querySelector('#samples tbody tr[data-file=\"%1\"]')")
        .arg(file);
}

QString cellText(const QString& file, int column) {
    return rowSelector(file) + QStringLiteral(".cells[%1].textContent").arg(column);
}

// Runs the event loop (the server's) until `done` or the time is up.
bool serveUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

TEST_F(WebBrowserTest, PageListsPlaysCommentsAndShowsNewRecordings) {
    addRecording("20261213-120000.wav", 4000, 0);
    addRecording("20261213-120500.wav", 6000, 1);
    ASSERT_TRUE(library_->SaveDatabase());
    status_.stereo = true;
    startServer();

    Chromium browser;
    QString error;
    ASSERT_TRUE(browser.start(&error)) << error.toStdString();
    ASSERT_TRUE(browser.call("Page.navigate", {{"url", server_->url()}}, 15000, &error))
        << error.toStdString();
    ASSERT_TRUE(
        browser.waitTrue("document.querySelectorAll('#samples tbody tr[data-file]').length === 2"));

    // The table shows every field of every entry, the newest first (both
    // started at the same second: the one listed last first).
    const auto rows = browser.eval(
        "[...document.querySelectorAll('#samples tbody tr[data-file]')]"
        ".map(r => [...r.cells].map(c => c.textContent).join('|'))");
    ASSERT_TRUE(rows.has_value());
    QStringList expected;
    for (const LibraryEntry& e : library_->entries()) {
        QStringList cells;
        for (int f = 0; f < LibraryEntry::FieldCount; ++f) {
            cells << e.text(f);
        }
        expected.prepend(cells.join('|'));
    }
    QStringList shown;
    for (const QJsonValue& v : rows->toArray()) {
        shown << v.toString();
    }
    EXPECT_EQ(shown, expected);
    // The token has left the address bar for the session cookie.
    EXPECT_EQ(browser.eval("location.href")->toString(),
              QStringLiteral("http://127.0.0.1:%1/").arg(server_->port()));
    ASSERT_TRUE(browser.eval("window.sameDocument = 'yes'; true").has_value());

    // Chinese and English captions; the library's own channel text is
    // shown in the page's language.
    const QString captions =
        "[document.querySelector('#samples th').textContent, "
        "document.getElementById('bPlay').textContent, " +
        cellText("20261213-120000.wav", 3) + "].join('|')";
    EXPECT_EQ(browser.eval(captions)->toString(), QStringLiteral("文件|播放|左"));
    ASSERT_TRUE(browser.eval("document.getElementById('lang-en').click(); true"));
    EXPECT_EQ(browser.eval(captions)->toString(), QStringLiteral("File|Play|Left"));
    ASSERT_TRUE(browser.eval("document.getElementById('lang-zh').click(); true"));
    EXPECT_EQ(browser.eval(captions)->toString(), QStringLiteral("文件|播放|左"));

    // Played to the end: "是" in the page and in the library file.
    const QString first = QStringLiteral("20261213-120000.wav");
    ASSERT_TRUE(browser.eval(rowSelector(first) + ".click(); document.getElementById('bPlay')"
                                                  ".click(); true"));
    EXPECT_TRUE(browser.waitTrue(cellText(first, 5) + " === '是'", 20000))
        << browser.eval(cellText(first, 5))->toString().toStdString();
    EXPECT_EQ(onDisk().at(0).text(LibraryEntry::Listened), QStringLiteral("是"));
    EXPECT_EQ(onDisk().at(1).text(LibraryEntry::Listened), QStringLiteral("否"));
    EXPECT_TRUE(browser.waitTrue("document.getElementById('bStop').disabled"));

    // A comment typed into the page's box reaches the library file.
    const QString second = QStringLiteral("20261213-120500.wav");
    const QString comment = QStringLiteral("呼叫 Alpha-7");
    ASSERT_TRUE(browser.eval("setTimeout(() => { " + rowSelector(second) +
                             ".click(); document.getElementById('bDescription').click(); }, 0);"
                             " true"));
    const auto dialog = browser.waitEvent("Page.javascriptDialogOpening");
    ASSERT_TRUE(dialog.has_value());
    EXPECT_EQ(dialog->value("type").toString(), "prompt");
    ASSERT_TRUE(
        browser.call("Page.handleJavaScriptDialog", {{"accept", true}, {"promptText", comment}}));
    EXPECT_TRUE(
        serveUntil([&] { return onDisk().at(1).text(LibraryEntry::Comment) == comment; }, 10000));
    EXPECT_TRUE(browser.waitTrue(cellText(second, 7) + " === '" + comment + "'"));

    // A recording that ends meanwhile appears without a reload.
    addRecording("20261213-121000.wav", 3000, 0);
    ASSERT_TRUE(library_->SaveDatabase());
    EXPECT_TRUE(browser.waitTrue(
        "document.querySelectorAll('#samples tbody tr[data-file]').length === 3 && "
        "window.sameDocument === 'yes'"));

    // The live state, then a picture of the page for the README.
    status_.level[0] = 21000;
    status_.level[1] = 6000;
    status_.recording[0] = true;
    status_.elapsed[0] = QStringLiteral("00:00:12");
    status_.elapsed[1] = QStringLiteral("00:00:00");
    EXPECT_TRUE(browser.waitTrue("document.querySelector('#ch0 .rec').classList.contains('on')"));
    // The picture ends below the table.
    const double bottom =
        browser.eval("document.getElementById('samples').getBoundingClientRect().bottom")
            ->toDouble();
    const auto shot = browser.call(
        "Page.captureScreenshot",
        {{"format", "png"},
         {"clip",
          QJsonObject{{"x", 0}, {"y", 0}, {"width", 720}, {"height", bottom + 12}, {"scale", 1}}}});
    ASSERT_TRUE(shot.has_value());
    const QByteArray png = QByteArray::fromBase64(shot->value("data").toString().toLatin1());
    EXPECT_TRUE(png.startsWith("\x89PNG"));
    const QString target = qEnvironmentVariableIsSet("MG_WEB_SCREENSHOT")
                               ? qEnvironmentVariable("MG_WEB_SCREENSHOT")
                               : QStringLiteral("web-page.png");
    QFile out(target);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(png) == png.size());
}

// FLAC and Opus recordings (made here by the reference encoders) play to
// their end in the browser as WAV ones do, with their level strips.
TEST_F(WebBrowserTest, FlacAndOpusRecordingsPlayToTheEnd) {
    const struct {
        QString name;
        QString program;
        QStringList arguments;  // before the input and the output
    } kinds[] = {{"20261213-120000.flac", "flac", {"--silent", "--force", "-o"}},
                 {"20261213-120500.opus", "opusenc", {"--quiet"}}};
    QByteArray samples(16000, '\0');
    for (int i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<char>(128 + ((i / 8) % 2 ? 50 : -50));
    }
    const QString wav = tmp_.filePath("tone.wav");
    ASSERT_TRUE(writeTestWav(wav, samples));
    for (const auto& k : kinds) {
        const QString target = QDir(recordsDir()).filePath(k.name);
        QProcess tool;
        tool.start(k.program, k.program == "flac" ? k.arguments + QStringList{target, wav}
                                                  : k.arguments + QStringList{wav, target});
        ASSERT_TRUE(tool.waitForFinished(30000) && tool.exitCode() == 0)
            << k.program.toStdString() << ": " << tool.readAllStandardError().toStdString();
        ASSERT_TRUE(library_->AddEntry(k.name, "2026-12-13", "12:00:00", "00:00:02", 0));
    }
    ASSERT_TRUE(library_->SaveDatabase());
    startServer();

    Chromium browser;
    QString error;
    ASSERT_TRUE(browser.start(&error)) << error.toStdString();
    ASSERT_TRUE(browser.call("Page.navigate", {{"url", server_->url()}}, 15000, &error))
        << error.toStdString();
    ASSERT_TRUE(
        browser.waitTrue("document.querySelectorAll('#samples tbody tr[data-file]').length === 2"));
    for (int row = 0; row < 2; ++row) {
        const QString& name = kinds[row].name;
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(browser.eval(rowSelector(name) + ".click(); document.getElementById('bPlay')"
                                                     ".click(); true"));
        EXPECT_TRUE(browser.waitTrue(cellText(name, 5) + " === '是'", 20000))
            << browser.eval(cellText(name, 5))->toString().toStdString();
        EXPECT_EQ(onDisk().at(row).text(LibraryEntry::Listened), QStringLiteral("是"));
        EXPECT_TRUE(browser.waitTrue("document.getElementById('bStop').disabled"));
        // Its level strip: two seconds of a loud tone, one peak a tenth.
        EXPECT_TRUE(
            browser.waitTrue("state.peaks && Math.abs(state.peaks.length - 20) <= 1 && "
                             "state.peaks.every(p => p > 80)"))
            << browser.eval("state.peaks && state.peaks.join()")->toString().toStdString();
    }
}

TEST_F(WebBrowserTest, MarkedRecordingsAreDeletedAfterTheConfirmation) {
    for (const char* name : {"a-1.wav", "b-2.wav", "c-3.wav"}) {
        addRecording(name, 800);
    }
    ASSERT_TRUE(library_->SaveDatabase());
    startServer();
    Chromium browser;
    QString error;
    ASSERT_TRUE(browser.start(&error)) << error.toStdString();
    ASSERT_TRUE(browser.call("Page.navigate", {{"url", server_->url()}}));
    ASSERT_TRUE(
        browser.waitTrue("document.querySelectorAll('#samples tbody tr[data-file]').length === 3"));
    // Mark a and c, then delete the marked ones.
    ASSERT_TRUE(
        browser.eval("for (const f of ['a-1.wav', 'c-3.wav']) {"
                     "  document.querySelector(`#samples tbody tr[data-file=\"${f}\"]`).click();"
                     "  document.getElementById('bMark').click(); }"
                     "setTimeout(() => document.getElementById('bDelMark').click(), 0); true"));
    const auto dialog = browser.waitEvent("Page.javascriptDialogOpening");
    ASSERT_TRUE(dialog.has_value());
    EXPECT_EQ(dialog->value("type").toString(), "confirm");
    EXPECT_EQ(dialog->value("message").toString(), QStringLiteral("删除标记的音频文件 (2)？"));
    ASSERT_TRUE(browser.call("Page.handleJavaScriptDialog", {{"accept", true}}));
    EXPECT_TRUE(
        browser.waitTrue("[...document.querySelectorAll('#samples tbody tr[data-file]')].map(r => "
                         "r.dataset.file).join() === 'b-2.wav'"));
    EXPECT_TRUE(serveUntil([&] { return onDisk().size() == 1; }, 10000));
    EXPECT_EQ(onDisk().at(0).text(LibraryEntry::FileName), "b-2.wav");
    EXPECT_FALSE(QFile::exists(QDir(recordsDir()).filePath("a-1.wav")));
    EXPECT_TRUE(QFile::exists(QDir(recordsDir()).filePath("b-2.wav")));
    EXPECT_FALSE(QFile::exists(QDir(recordsDir()).filePath("c-3.wav")));
}

}  // namespace
