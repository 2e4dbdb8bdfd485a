// The page in Debian's chromium on a full library (65,535 entries) and an
// empty one, in both languages, at a desktop size and a phone's (390 x 844):
// only the rows in sight are drawn, the newest come first, the cells speak
// the page's language, a phone never scrolls sideways and its targets are
// 44 px, axe-core finds nothing serious; new recordings arrive as changes;
// the filter shows its count; the level strip seeks.
#include <QFile>
#include <QJsonArray>

#include "library/DateTimeTexts.h"
#include "tests/web/Chromium.h"
#include "tests/web/WebFixture.h"

namespace {

// A viewport to emulate; `phone` is also sent as DevTools' mobile flag and makes the tests check
// the phone fit.
struct Size {
    const char* name;
    int width;
    int height;
    bool phone;
};
// Desktop at 1280 x 800 and a phone at 390 x 844, each opened at a device scale factor of 1.
constexpr Size kSizes[] = {{"desktop", 1280, 800, false}, {"phone", 390, 844, true}};
// Codes used for the lang-zh / lang-en buttons and for expectedChannel; their order also pairs by
// index with the empty-library texts.
constexpr const char* kLanguages[] = {"zh", "en"};

// Helpers on top of WebFixture: fill the library, open the page in a browser, and run the
// accessibility, phone-fit and screenshot checks.
class WebPageTest : public WebFixture {
protected:
    // Entries a recorder would make: every 217 s from 2026-01-01, the
    // channels in turn. Only `withFiles` of them (the newest) have files.
    void fill(int count, int withFiles = 0) {
        const DateTimeTexts texts = DateTimeTexts::system();
        for (int i = 0; i < count; ++i) {
            // Entry i is timed i × 217 s after midnight. With 300 entries the newest (i = 299)
            // lands 64,883 s later, at 18:01:23 on 2026-01-01, so every filled entry is older than
            // anything dated later in 2026.
            const QDateTime at = QDateTime(QDate(2026, 1, 1), QTime(0, 0)).addSecs(qint64(i) * 217);
            const QString name = fileOf(i);
            // Only the last `withFiles` indexes get a real file. The entry addRecording makes is
            // taken as the last one, and its date and time are overwritten to fit the sequence.
            if (i >= count - withFiles) {
                addRecording(name, 8000, i % 3);
                library_->entries().back().setText(LibraryEntry::Date, texts.dateText(at.date()));
                library_->entries().back().setText(LibraryEntry::Time, texts.timeText(at.time()));
                continue;
            }
            // A fatal assertion here ends only fill(), not the test, so the test's later checks
            // still run on a short library.
            ASSERT_TRUE(library_->AddEntry(name, texts.dateText(at.date()),
                                           texts.timeText(at.time()), "00:00:05", i % 3));
        }
    }
    // Five-digit zero padding: 7 gives r00007.wav and 65534 gives r65534.wav.
    static QString fileOf(int i) { return QStringLiteral("r%1.wav").arg(i, 5, 10, QChar('0')); }

    // The viewport is set before navigation, and the language button is clicked only once the
    // page's script has set up `state` with a non-empty revision.
    void open(Chromium& browser, const Size& size, const char* lang) {
        QString error;
        ASSERT_TRUE(browser.start(&error)) << error.toStdString();
        ASSERT_TRUE(browser.call("Emulation.setDeviceMetricsOverride", {{"width", size.width},
                                                                        {"height", size.height},
                                                                        {"deviceScaleFactor", 1},
                                                                        {"mobile", size.phone}}));
        ASSERT_TRUE(browser.call("Page.navigate", {{"url", server_->url()}}, 15000, &error))
            << error.toStdString();
        ASSERT_TRUE(browser.waitTrue("typeof state === 'object' && state.revision !== ''", 20000));
        ASSERT_TRUE(browser.eval(QStringLiteral("document.getElementById('lang-%1').click(); true")
                                     .arg(QString::fromLatin1(lang))));
    }

    // axe-core's serious and critical findings on the page as it is now.
    QStringList axeFindings(Chromium& browser) {
        // MG_AXE_SCRIPT is a path fixed at build time; a missing file points the reader to
        // scripts/setup.sh.
        const QString path = QStringLiteral(MG_AXE_SCRIPT);
        QFile script(path);
        EXPECT_TRUE(script.open(QIODevice::ReadOnly))
            << "run scripts/setup.sh: " << path.toStdString();
        // The appended ";true" makes the evaluation's result true rather than whatever the
        // script's last statement yields.
        EXPECT_TRUE(browser.eval(QString::fromUtf8(script.readAll()) + "\n;true", 30000));
        // axe.run returns a promise of results. Only serious and critical violations are kept,
        // each as its rule id plus the selectors of at most three offending nodes.
        const auto found = browser.eval(
            "axe.run(document, {resultTypes: ['violations']}).then(r => r.violations"
            ".filter(v => v.impact === 'serious' || v.impact === 'critical')"
            ".map(v => v.id + ': ' + v.nodes.slice(0, 3).map(n => n.target.join(' ')).join(', ')))",
            60000);
        EXPECT_TRUE(found.has_value());
        QStringList out;
        // If the evaluation failed, an empty array is walked, so no findings are returned; the
        // failure is already recorded above.
        for (const QJsonValue& v : found ? found->toArray() : QJsonArray()) {
            out << v.toString();
        }
        return out;
    }

    // Controls smaller than a finger, and whether the page scrolls sideways.
    void expectPhoneFit(Chromium& browser) {
        // The document may be no wider than the window, so the phone never scrolls sideways.
        EXPECT_TRUE(
            browser.eval("document.documentElement.scrollWidth <= window.innerWidth")->toBool());
        // Only visible controls count: laid out and not inside a hidden ancestor. Checkboxes and
        // radios need a height of 24 px, the rest 44 × 44 px; offenders are named by id, or by
        // their text when they have none.
        const auto small = browser.eval(
            "[...document.querySelectorAll('button, select, input, a, audio, #strip')]"
            ".filter(e => e.offsetParent !== null && !e.closest('[hidden]'))"
            ".filter(e => { const r = e.getBoundingClientRect();"
            "  return e.type === 'checkbox' || e.type === 'radio' ? r.height < 24"
            "    : r.height < 44 || r.width < 44; })"
            ".map(e => e.id || e.textContent)");
        ASSERT_TRUE(small.has_value());
        EXPECT_TRUE(small->toArray().isEmpty())
            << QJsonDocument(small->toArray()).toJson().toStdString();
    }

    void saveShot(Chromium& browser, const QString& name) {
        // Screenshots are taken only when MG_WEB_SHOTS is set, and written as <name>.png into that
        // directory from the base64 data DevTools returns.
        if (!qEnvironmentVariableIsSet("MG_WEB_SHOTS")) {
            return;
        }
        const auto shot = browser.call("Page.captureScreenshot", {{"format", "png"}});
        ASSERT_TRUE(shot.has_value());
        QFile out(qEnvironmentVariable("MG_WEB_SHOTS") + '/' + name + ".png");
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray::fromBase64(shot->value("data").toString().toLatin1()));
    }
};

// Maps channel i % 3 to its shown name: 0 left, 1 right, 2 mono. For example, the newest
// full-library entry, 65534, gives 65534 % 3 = 2, so "Mono" or "单声".
QString expectedChannel(int i, const char* lang) {
    static const char* zh[] = {"左", "右", "单声"};
    static const char* en[] = {"Left", "Right", "Mono"};
    return QString::fromUtf8(QByteArray(lang) == "zh" ? zh[i % 3] : en[i % 3]);
}

TEST_F(WebPageTest, FullLibraryDrawsOnlyWhatIsSeenInBothLanguagesAndSizes) {
    // A full library (65,535 entries) with no files; the newest is index 65534.
    fill(Library::kMaxEntries);
    startServer();
    const int newest = Library::kMaxEntries - 1;
    for (const Size& size : kSizes) {
        for (const char* lang : kLanguages) {
            SCOPED_TRACE(std::string(size.name) + " " + lang);
            // A fresh browser per size and language, so no page state carries over between runs.
            Chromium browser;
            open(browser, size, lang);
            // The newest first, in the page's language.
            const QString top = "document.querySelector('#samples tbody tr[data-index=\"0\"]')";
            ASSERT_TRUE(browser.waitTrue(top + " && " + top + ".dataset.file === '" +
                                         fileOf(newest) + "'"));
            EXPECT_EQ(browser.eval(top + ".querySelector('.col-channel').textContent")->toString(),
                      expectedChannel(newest, lang));
            // aria-rowcount is one more than the entries because the header row counts, so
            // assistive tools learn the whole list's size though few rows are built.
            EXPECT_EQ(
                browser.eval("document.getElementById('samples').getAttribute('aria-rowcount')")
                    ->toString(),
                QString::number(Library::kMaxEntries + 1));
            // Between 11 and 119 drawn rows and at most 3000 elements in the document: only the
            // rows in sight are built out of 65,535.
            const int drawn =
                browser.eval("document.querySelectorAll('#samples tbody tr[data-index]').length")
                    ->toInt();
            EXPECT_GT(drawn, 10);
            EXPECT_LT(drawn, 120);
            EXPECT_LE(browser.eval("document.getElementsByTagName('*').length")->toInt(), 3000);
            if (size.phone) {
                expectPhoneFit(browser);
            }
            const QStringList findings = axeFindings(browser);
            EXPECT_TRUE(findings.isEmpty()) << findings.join('\n').toStdString();
            saveShot(browser, QStringLiteral("full-%1-%2").arg(size.name, lang));
            // The bottom of the scroll bar holds the oldest.
            ASSERT_TRUE(
                browser.eval("const b = document.getElementById('tableBox'); b.scrollTop = "
                             "b.scrollHeight; true"));
            // Scrolling the box to its bottom must bring r00000.wav, the oldest, into the drawn
            // rows.
            EXPECT_TRUE(
                browser.waitTrue("document.querySelector('#samples tbody "
                                 "tr[data-file=\"" +
                                 fileOf(0) + "\"]') !== null"));
        }
    }
}

// The page's HTML comes over a slow line, in pieces over most of a second.
// It brings its first rows, so the page draws them without asking for any;
// and the first frame with content is already the one that shows them: the
// browser times the frame that first paints the first row's cell (the test
// marks it as it arrives), which must be the first contentful paint.
TEST_F(WebPageTest, FirstFrameShowsTheRowsTheHtmlBrings) {
    // The same full library; each language gets its own throttled browser at desktop size.
    fill(Library::kMaxEntries);
    startServer();
    const int newest = Library::kMaxEntries - 1;
    for (const char* lang : kLanguages) {
        SCOPED_TRACE(lang);
        Chromium browser;
        QString error;
        ASSERT_TRUE(browser.start(&error)) << error.toStdString();
        const Size& size = kSizes[0];
        ASSERT_TRUE(browser.call("Emulation.setDeviceMetricsOverride", {{"width", size.width},
                                                                        {"height", size.height},
                                                                        {"deviceScaleFactor", 1},
                                                                        {"mobile", false}}));
        // The Network domain is enabled before throttling it to 20 ms latency and 64 KiB/s down;
        // an upload value of -1 leaves uploads unthrottled.
        ASSERT_TRUE(browser.call("Network.enable"));
        ASSERT_TRUE(
            browser.call("Network.emulateNetworkConditions", {{"offline", false},
                                                              {"latency", 20},
                                                              {"downloadThroughput", 64 * 1024},
                                                              {"uploadThroughput", -1}}));
        // Runs before any page script of each new document. It stores the language in localStorage
        // so the page starts in it without a click, tags the first row cell with elementtiming as
        // soon as it is inserted (then stops watching), and keeps that element's paint entry;
        // buffered also delivers entries made before observe() ran.
        const QString marker =
            QStringLiteral(
                "localStorage.setItem('mg_lang', '%1');"
                "new PerformanceObserver((l) => { for (const e of l.getEntries())"
                "  if (e.identifier === 'first-row') window.firstRowShown = e.toJSON(); })"
                "  .observe({type: 'element', buffered: true});"
                "new MutationObserver((_, o) => {"
                "  const c = document.querySelector('#samples tbody tr[data-file] td');"
                "  if (c) { c.setAttribute('elementtiming', 'first-row'); o.disconnect(); }"
                "}).observe(document, {childList: true, subtree: true});")
                .arg(QString::fromLatin1(lang));
        ASSERT_TRUE(browser.call("Page.addScriptToEvaluateOnNewDocument", {{"source", marker}}));
        // Cleared so the request check below sees only this load's requests.
        log_.clear();
        ASSERT_TRUE(browser.call("Page.navigate", {{"url", server_->url()}}, 15000, &error))
            << error.toStdString();
        ASSERT_TRUE(browser.waitTrue("window.firstRowShown !== undefined", 30000));

        // The HTML's own data: the newest hundred of the first view.
        EXPECT_EQ(browser
                      .eval("JSON.parse(document.getElementById('boot').textContent)"
                            ".page.entries.map(e => e.file).join()")
                      ->toString()
                      .split(',')
                      .first(),
                  fileOf(newest));
        const QString top = "document.querySelector('#samples tbody tr[data-index=\"0\"]')";
        EXPECT_EQ(browser.eval(top + ".dataset.file")->toString(), fileOf(newest));
        EXPECT_EQ(browser.eval(top + ".querySelector('.col-channel').textContent")->toString(),
                  expectedChannel(newest, lang));
        // These are the paint times of the first contentful paint and of the first row's cell;
        // equal times mean both came in the same frame.
        const auto frames = browser.eval(
            "JSON.stringify([performance.getEntriesByName('first-contentful-paint')[0].startTime,"
            " window.firstRowShown.renderTime])");
        ASSERT_TRUE(frames.has_value());
        const QJsonArray times = QJsonDocument::fromJson(frames->toString().toUtf8()).array();
        EXPECT_EQ(times.at(0).toDouble(), times.at(1).toDouble())
            << "first contentful paint, then the rows' frame";
        // The page goes on as before (event stream, volumes) without fetching rows.
        ASSERT_TRUE(browser.waitTrue("state.events !== null && state.events.readyState === 1"));
        // No row request was made during the whole load, because the rows in the HTML were enough.
        EXPECT_TRUE(log_.filter(QStringLiteral("GET /api/library ")).isEmpty())
            << log_.join('\n').toStdString();
    }
}

// The whole 65,535-row list must be reachable by keyboard, though only visible rows exist.
TEST_F(WebPageTest, KeyboardSelectionAndMarksReachTheWholeList) {
    fill(Library::kMaxEntries);
    startServer();
    Chromium browser;
    open(browser, kSizes[0], "en");
    // A current row exists before any key is pressed, so End and Home move an existing selection.
    ASSERT_TRUE(browser.waitTrue("document.querySelector('#samples tbody tr.current') !== null"));
    // Focuses the table box and sends it a bubbling keydown; a failed assertion returns from the
    // lambda only.
    auto key = [&](const char* k) {
        ASSERT_TRUE(browser.eval(QStringLiteral("document.getElementById('tableBox').focus();"
                                                "document.getElementById('tableBox').dispatchEvent("
                                                "new KeyboardEvent('keydown', {key: '%1', bubbles: "
                                                "true})); true")
                                     .arg(QString::fromLatin1(k))));
    };
    key("End");
    // The last row (the oldest) is selected and drawn; Insert marks it.
    EXPECT_TRUE(
        browser.waitTrue("document.querySelector('#samples tbody tr.current') && "
                         "document.querySelector('#samples tbody tr.current').dataset.file "
                         "=== '" +
                         fileOf(0) + "'"));
    key("Insert");
    // Home goes back to the newest, r65534.wav, which Insert then marks too.
    key("Home");
    EXPECT_TRUE(
        browser.waitTrue("document.querySelector('#samples tbody tr.current')"
                         ".dataset.file === '" +
                         fileOf(Library::kMaxEntries - 1) + "'"));
    key("Insert");
    // PageDown moves the selection by more than ten rows.
    key("PageDown");
    EXPECT_GT(browser.eval("state.current")->toInt(), 10);
    // Both marks count though the rows lie 65,534 apart.
    ASSERT_TRUE(
        browser.eval("setTimeout(() => document.getElementById('bDelMark').click(), 0); true"));
    const auto dialog = browser.waitEvent("Page.javascriptDialogOpening");
    ASSERT_TRUE(dialog.has_value());
    // The marks on indexes 0 and 65534 both count, giving (2).
    EXPECT_EQ(dialog->value("message").toString(), "Delete the marked recordings (2)?");
    // The dialog is dismissed, so nothing is deleted.
    ASSERT_TRUE(browser.call("Page.handleJavaScriptDialog", {{"accept", false}}));
}

TEST_F(WebPageTest, EmptyLibrarySaysSoInBothLanguagesAndSizes) {
    startServer();
    // Indexed by l, in the same order as kLanguages (zh, en).
    const QString texts[] = {QStringLiteral("音频库中还没有录音。"),
                             QStringLiteral("The library has no recordings yet.")};
    for (const Size& size : kSizes) {
        for (int l = 0; l < 2; ++l) {
            SCOPED_TRACE(std::string(size.name) + " " + kLanguages[l]);
            Chromium browser;
            open(browser, size, kLanguages[l]);
            EXPECT_TRUE(browser.waitTrue("!document.getElementById('empty').hidden"));
            EXPECT_EQ(browser.eval("document.getElementById('empty').textContent")->toString(),
                      texts[l]);
            // There are no data rows at all, only the empty message.
            EXPECT_EQ(
                browser.eval("document.querySelectorAll('#samples tbody tr[data-index]').length")
                    ->toInt(),
                0);
            if (size.phone) {
                expectPhoneFit(browser);
            }
            const QStringList findings = axeFindings(browser);
            EXPECT_TRUE(findings.isEmpty()) << findings.join('\n').toStdString();
            saveShot(browser, QStringLiteral("empty-%1-%2").arg(size.name, kLanguages[l]));
        }
    }
}

TEST_F(WebPageTest, NewRecordingArrivesWithoutFetchingTheList) {
    fill(300);
    startServer();
    Chromium browser;
    open(browser, kSizes[0], "en");
    ASSERT_TRUE(
        browser.waitTrue("document.querySelectorAll('#samples tbody tr[data-file]').length > 0"));
    // A marker on window that survives only if the page is not reloaded.
    ASSERT_TRUE(browser.eval("window.sameDocument = 'yes'; true"));
    // The stream opens after the first paint; a recording before it would
    // rightly make the page fetch its rows again.
    ASSERT_TRUE(browser.waitTrue("state.events !== null && state.events.readyState === 1"));
    // Counts logged row requests; comparing before and after keeps earlier loads out of it.
    const auto fetches = [&] { return log_.filter(QStringLiteral("GET /api/library ")).size(); };
    const qsizetype before = fetches();
    // Dated later than every filled entry, so it must land at index 0; a row count of 302 is 301
    // entries plus the header.
    addRecording("z-new.wav", 4000, 1);  // dated 2026-12-13: the newest
    EXPECT_TRUE(browser.waitTrue(
        "document.querySelector('#samples tbody tr[data-index=\"0\"]').dataset.file === 'z-new.wav'"
        " && document.getElementById('samples').getAttribute('aria-rowcount') === '302'"
        " && window.sameDocument === 'yes'"));
    EXPECT_EQ(fetches(), before);
    // An edit elsewhere shows in place, still without a fetch.
    library_->entries()[299].setText(LibraryEntry::Comment, "edited");
    library_->noteChanged();
    EXPECT_TRUE(browser.waitTrue("document.querySelector('#samples tbody tr[data-file=\"" +
                                 fileOf(299) + "\"] .col-comment').textContent === 'edited'"));
    EXPECT_EQ(fetches(), before);
}

TEST_F(WebPageTest, FilterShowsItsCountAWayBackAndAnEmptyResult) {
    // The 300 entries cycle through channels 0, 1 and 2, so each channel has 100.
    fill(300);
    startServer();
    Chromium browser;
    open(browser, kSizes[0], "en");
    // Without a filter all 300 match and the filter bar stays hidden.
    ASSERT_TRUE(browser.waitTrue("state.matched === 300"));
    EXPECT_TRUE(browser.eval("document.getElementById('filterState').hidden")->toBool());
    // Applies a channel filter through the dialog's controls; the count text then shows matched /
    // total.
    ASSERT_TRUE(
        browser.eval("document.getElementById('bFilter').click();"
                     "document.getElementById('fChannel').click();"
                     "document.getElementById('fchRight').click();"
                     "document.getElementById('bApply').click(); true"));
    // Right and mono recordings pass: 200 of 300.
    EXPECT_TRUE(
        browser.waitTrue("document.getElementById('filterCount').textContent === '200 / 300'"
                         " && !document.getElementById('filterState').hidden"));
    EXPECT_EQ(browser.eval("document.getElementById('bClearFilter').textContent")->toString(),
              "Clear filter");
    // No entry can match this comment filter, so the empty message switches to the filter's
    // wording and the count reads 0 / 300.
    ASSERT_TRUE(
        browser.eval("document.getElementById('bFilter').click();"
                     "document.getElementById('fComment').click();"
                     "document.getElementById('fComEdit').value = 'nothing like this';"
                     "document.getElementById('bApply').click(); true"));
    EXPECT_TRUE(
        browser.waitTrue("document.getElementById('empty').textContent === "
                         "'No recordings match the filter.' && "
                         "document.getElementById('filterCount').textContent === '0 / 300'"));
    // Clearing restores all 300 and hides both the empty message and the filter bar.
    ASSERT_TRUE(browser.eval("document.getElementById('bClearFilter').click(); true"));
    EXPECT_TRUE(
        browser.waitTrue("state.matched === 300 && document.getElementById('empty').hidden"
                         " && document.getElementById('filterState').hidden"));
    // The find button as in the window.
    EXPECT_EQ(browser.eval("document.getElementById('bFind').textContent")->toString(), "Find");
}

TEST_F(WebPageTest, AnOlderVolumeIsChosenAndItsRowsShownInBothLanguagesAndSizes) {
    // The current library, and a closed volume of three recordings.
    const DateTimeTexts texts = DateTimeTexts::system();
    // The name carries the volume's date range, which the chooser shows as 2025-01-01 –
    // 2025-01-07.
    const QString volumeName = QStringLiteral("database-20250101-20250107.dat");
    Library volume(recordsDir(), volumeName);
    const QStringList volumeFiles{"v0.wav", "v1.wav", "v2.wav"};
    for (int i = 0; i < 3; ++i) {
        // Each file's sample bytes differ (128, 168, 208), so the three files are not identical.
        ASSERT_TRUE(writeTestWav(QDir(recordsDir()).filePath(volumeFiles[i]),
                                 QByteArray(4000, char(128 + 40 * i))));
        // Dated 1, 4 and 7 January with channel i, so v2.wav is the newest and shows channel 2,
        // mono.
        ASSERT_TRUE(volume.AddEntry(volumeFiles[i], texts.dateText(QDate(2025, 1, 1 + 3 * i)),
                                    texts.timeText(QTime(9, 0)), "00:00:01", i));
    }
    volume.entries()[1].setText(LibraryEntry::Comment, QStringLiteral("呼叫 Alpha-7"));
    ASSERT_TRUE(volume.SaveDatabase());
    // A morning's recordings, some with comments (the pictures of the README).
    const QDateTime morning(QDate(2026, 12, 13), QTime(8, 0));
    QString newest;
    // 40 entries every 217 s from 08:00. The last, i = 39, is 8,463 s later, so newest ends as
    // 20261213-102103.wav; durations run from 00:00:12 to 00:00:51.
    for (int i = 0; i < 40; ++i) {
        const QDateTime at = morning.addSecs(qint64(i) * 217);
        newest = at.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".wav");
        ASSERT_TRUE(library_->AddEntry(newest, texts.dateText(at.date()), texts.timeText(at.time()),
                                       QStringLiteral("00:00:%1").arg(12 + i % 40), i % 3));
        const char* comments[] = {"呼叫 Alpha-7", "Tower 2", "已回复"};
        // Comments go on i = 1, 5, 9, … 37 (ten entries), the text picked by i % 3.
        if (i % 4 == 1) {
            library_->entries().back().setText(LibraryEntry::Comment,
                                               QString::fromUtf8(comments[i % 3]));
        }
    }
    library_->entries()[38].setText(LibraryEntry::Listened, QStringLiteral("是"));
    library_->entries()[36].setText(LibraryEntry::Listened, QStringLiteral("部分"));
    ASSERT_TRUE(library_->SaveDatabase());
    // A made-up status for the page: stereo, channel 0 louder and recording for 12 s, which turns
    // on the #ch0 .rec indicator awaited below.
    status_.stereo = true;
    status_.level[0] = 21000;
    status_.level[1] = 6000;
    status_.recording[0] = true;
    status_.elapsed[0] = QStringLiteral("00:00:12");
    status_.elapsed[1] = QStringLiteral("00:00:00");
    startServer();
    const QString options =
        "[...document.getElementById('volumeChoice').options].map(o => o.textContent).join('|')";
    // Falls back to an object with an empty dataset, so the expression yields undefined instead of
    // throwing while no row exists.
    const QString topFile =
        "(document.querySelector('#samples tbody tr[data-index=\"0\"]') || {dataset: {}})"
        ".dataset.file";
    // Sets the chooser's value and fires change as a user would; an empty value picks the current
    // library.
    const QString choose =
        "(() => { const c = document.getElementById('volumeChoice'); c.value = '%1';"
        " c.dispatchEvent(new Event('change')); return true; })()";
    for (const Size& size : kSizes) {
        for (const char* lang : kLanguages) {
            SCOPED_TRACE(std::string(size.name) + " " + lang);
            const bool zh = QByteArray(lang) == "zh";
            Chromium browser;
            open(browser, size, lang);
            ASSERT_TRUE(browser.waitTrue("!document.getElementById('volumeBox').hidden"));
            // Two options: the current library under its translated name, then the volume by its
            // date range.
            EXPECT_EQ(browser.eval(options)->toString(),
                      (zh ? QStringLiteral("当前音频库") : QStringLiteral("Current library")) +
                          QStringLiteral("|2025-01-01 – 2025-01-07"));
            ASSERT_TRUE(
                browser.waitTrue("document.querySelector('#ch0 .rec').classList.contains('on')"));
            saveShot(browser, QStringLiteral("web-%1-%2").arg(size.name, lang));
            ASSERT_TRUE(browser.eval(choose.arg(volumeName)));
            // The volume's rows, newest first, its channels in the page's language.
            EXPECT_TRUE(browser.waitTrue(topFile + " === 'v2.wav' && state.matched === 3"));
            EXPECT_EQ(browser
                          .eval("document.querySelector('#samples tbody tr[data-index=\"0\"] "
                                ".col-channel').textContent")
                          ->toString(),
                      expectedChannel(2, lang));
            EXPECT_EQ(browser.eval("state.total")->toInt(), 3);
            if (size.phone) {
                expectPhoneFit(browser);
            }
            const QStringList findings = axeFindings(browser);
            EXPECT_TRUE(findings.isEmpty()) << findings.join('\n').toStdString();
            // Back to the current library, which shows its newest entry and all 40 rows.
            ASSERT_TRUE(browser.eval(choose.arg(QString())));
            EXPECT_TRUE(
                browser.waitTrue(topFile + " === '" + newest + "' && state.matched === 40"));
        }
    }

    // Played to the end in the volume: its own file says so, and the page.
    Chromium browser;
    open(browser, kSizes[0], "en");
    ASSERT_TRUE(browser.waitTrue("!document.getElementById('volumeBox').hidden"));
    ASSERT_TRUE(browser.eval(choose.arg(volumeName)));
    ASSERT_TRUE(browser.waitTrue(topFile + " === 'v2.wav'"));
    // Muted so playback needs no sound output; clicking v1.wav and then Play plays it to its end.
    ASSERT_TRUE(
        browser.eval("document.getElementById('player').muted = true;"
                     "document.querySelector('#samples tbody tr[data-file=\"v1.wav\"]').click();"
                     "document.getElementById('bPlay').click(); true"));
    // Allows up to 20 s for playback to finish and the row to read Yes.
    EXPECT_TRUE(browser.waitTrue(
        "document.querySelector('#samples tbody tr[data-file=\"v1.wav\"] .col-listened')"
        ".textContent === 'Yes'",
        20000));
    // The volume's own file holds the listened mark (是), while the current library's newest entry
    // on disk still reads 否.
    Library reread(recordsDir(), volumeName);
    ASSERT_TRUE(reread.LoadDatabase());
    EXPECT_EQ(reread.entries().at(1).text(LibraryEntry::Listened), QStringLiteral("是"));
    EXPECT_EQ(onDisk().back().text(LibraryEntry::Listened), QStringLiteral("否"));
    // The player fetches the file with the volume named in its address.
    EXPECT_TRUE(browser.eval("document.getElementById('player').src")
                    ->toString()
                    .contains("volume=" + volumeName));

    // Deleted from the volume: file and entry go there, the page follows.
    ASSERT_TRUE(browser.eval(
        "setTimeout(() => { document.querySelector('#samples tbody tr[data-file=\"v0.wav\"]')"
        ".click(); document.getElementById('bDel').click(); }, 0); true"));
    // The timeout lets eval return before the confirm dialog blocks the page; the dialog's message
    // names the single file.
    const auto dialog = browser.waitEvent("Page.javascriptDialogOpening");
    ASSERT_TRUE(dialog.has_value());
    EXPECT_EQ(dialog->value("message").toString(), "Delete v0.wav?");
    // Accepted: the file and its entry leave the volume, while the current library keeps its 40
    // entries.
    ASSERT_TRUE(browser.call("Page.handleJavaScriptDialog", {{"accept", true}}));
    EXPECT_TRUE(
        browser.waitTrue("state.matched === 2 && !document.querySelector('#samples tbody "
                         "tr[data-file=\"v0.wav\"]')"));
    EXPECT_FALSE(QFile::exists(QDir(recordsDir()).filePath("v0.wav")));
    Library afterDelete(recordsDir(), volumeName);
    ASSERT_TRUE(afterDelete.LoadDatabase());
    EXPECT_EQ(afterDelete.entries().size(), 2u);
    EXPECT_EQ(onDisk().size(), 40u);

    // A new recording of the current library leaves the volume's rows as
    // they are; the current library shows it when chosen again.
    // (The page's fetches of rows are counted: the change comes before the
    // status on the stream, so a fetch it caused is counted by then.)
    ASSERT_TRUE(browser.eval(
        "window.rowFetches = 0; const plain = window.fetch; window.fetch = (u, o) => {"
        " if (String(u).startsWith('/api/library')) ++window.rowFetches; return plain(u, o); };"
        " true"));
    // The wrapped fetch counts every /api/library request. A new recording in the current library
    // must not add one while the volume is shown.
    addRecording("z-new.wav", 4000, 1);
    // The level drops to 3000 from the 21000 set earlier. Once the bar shrinks below 20, the later
    // status has arrived, and any fetch the change caused is counted by then.
    status_.level[0] = 3000;  // the status after the library's change
    ASSERT_TRUE(
        browser.waitTrue("parseFloat(document.querySelector('#ch0 .bar').style.width) < 20"));
    // The volume view is untouched: still 2 rows, v2.wav on top, and no fetch.
    EXPECT_EQ(browser.eval("state.matched")->toInt(), 2);
    EXPECT_EQ(browser.eval(topFile)->toString(), "v2.wav");
    EXPECT_EQ(browser.eval("window.rowFetches")->toInt(), 0);
    ASSERT_TRUE(browser.eval(choose.arg(QString())));
    // Choosing the current library again shows the new recording on top, with 40 + 1 = 41 rows.
    EXPECT_TRUE(browser.waitTrue(topFile + " === 'z-new.wav' && state.matched === 41"));
}

TEST_F(WebPageTest, LevelStripShowsTheRecordingAndSeeksWhereClicked) {
    // Two seconds: silence, then a loud second.
    QByteArray samples(16000, char(128));
    // 8-bit samples around the middle value 128: the first 8,000 bytes stay at 128 (silent), and
    // the second half alternates 250 and 6, 122 either side of 128.
    for (int i = 8000; i < 16000; ++i) {
        samples[i] = char(i % 2 ? 250 : 6);
    }
    ASSERT_TRUE(writeTestWav(QDir(recordsDir()).filePath("loud.wav"), samples));
    ASSERT_TRUE(library_->AddEntry("loud.wav", "2026-12-13", "12:00:00", "00:00:02", 0));
    startServer();
    Chromium browser;
    open(browser, kSizes[0], "en");
    ASSERT_TRUE(
        browser.waitTrue("document.querySelector('#samples tbody tr[data-file]') !== null"));
    ASSERT_TRUE(
        browser.eval("document.getElementById('player').muted = true;"
                     "document.getElementById('bPlay').click(); true"));
    // Playing makes the page compute 20 peaks for the strip: ten for the silent second and ten for
    // the loud one.
    ASSERT_TRUE(browser.waitTrue("state.peaks !== null && state.peaks.length === 20"));
    EXPECT_EQ(browser.eval("Array.from(state.peaks).join()")->toString(),
              "0,0,0,0,0,0,0,0,0,0,244,244,244,244,244,244,244,244,244,244");
    // The strip's left half is dark, its right half shows the level.
    const QString pixel =
        "(() => { const c = document.getElementById('strip'); const g = c.getContext('2d');"
        " return g.getImageData(Math.floor(c.width * %1), 3, 1, 1).data[1]; })()";
    // At a quarter of the width the strip is dark (silent second); at 0.8 it is bright (loud
    // second).
    EXPECT_LT(browser.eval(pixel.arg(0.25))->toInt(), 0x40);
    EXPECT_GT(browser.eval(pixel.arg(0.8))->toInt(), 0x80);
    // The duration must be known before a click can be turned into a time.
    ASSERT_TRUE(browser.waitTrue("Number.isFinite(document.getElementById('player').duration)"));
    // Paused first so playback does not move currentTime. A click at 75% of the width seeks to
    // 0.75 × 2 s = 1.5 s, checked within 0.05 s.
    ASSERT_TRUE(browser.eval(
        "(() => { const c = document.getElementById('strip'); const r = c.getBoundingClientRect();"
        " document.getElementById('player').pause();"
        " c.dispatchEvent(new MouseEvent('click', {clientX: r.left + r.width * 0.75,"
        " clientY: r.top + 5, bubbles: true})); return true; })()"));
    const double at = browser.eval("document.getElementById('player').currentTime")->toDouble();
    EXPECT_NEAR(at, 1.5, 0.05);
}

}  // namespace
