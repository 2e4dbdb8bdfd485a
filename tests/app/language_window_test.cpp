// The windows in Chinese (the source texts) and in English (the committed
// translation): the first-run question and its keys, the main window's
// captions, a library message, and the files, which are the same bytes in
// either language.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <map>
#include <tuple>

#include "app/i18n/Language.h"
#include "app/main/TfmMain.h"
#include "audio/platform/sim/SimMixer.h"
#include "audio/platform/sim/SimPlayback.h"
#include "audio/platform/sim/SimWave.h"
#include "library/Library.h"
#include "library/MessageBox.h"
#include "library/RecordsModel.h"
#include "library/TfmRecords.h"
#include "tests/recording/RecordingRig.h"
#include "tests/support/TestWav.h"
#include "tests/support/TsFile.h"

namespace {

using i18n::Language;

// Every left sample is `left`, every right one `right` (128 is silence).
struct LevelSource : wave::sim::SampleSource {
    uint8_t left = 128;
    uint8_t right = 128;
    // Two channels until begin reports the opened format, so read interleaves only when the device
    // really has two; with one channel every byte takes the left level.
    uint16_t channels = 2;
    // Keeps the opened format's channel count and always reports success, so opening never fails
    // through this source; failures are injected through the wave system instead, as with failCall
    // below.
    wave::MMResult begin(const wave::WaveFormat& format) override {
        channels = format.channels;
        return wave::MMSYSERR_NOERROR;
    }
    // Fills the whole request and returns its full size, so the device never runs short. Each byte
    // is one sample, left and right in turn: with left 220 and right 128, four bytes come out as
    // 220, 128, 220, 128.
    size_t read(uint8_t* dst, size_t bytes) override {
        for (size_t i = 0; i < bytes; ++i) {
            dst[i] = channels == 2 && i % 2 ? right : left;
        }
        return bytes;
    }
};

// One two-channel speakers destination with a microphone line under it, carrying a volume control
// with the values 30000 and 20000 and a mute control at 0; the rig's main window is built over
// this mixer.
mixer::SimMixerSpec mixerWithMicrophone() {
    using namespace mixer;
    SimMixerSpec spec;
    SimDestination playback;
    playback.line = {"Master", MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, 2, {}};
    playback.sources.push_back(
        {"Mic",
         MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE,
         2,
         {{0, ControlType::Volume, {30000, 20000}}, {0, ControlType::Mute, {0}}}});
    spec.destinations.push_back(playback);
    return spec;
}

// The main window over one simulated device and settings in a file.
struct Rig {
    // Everything lives in one temporary folder: the settings file and the records folder with its
    // library. The window is made only by make(), so a test can change settings before the window
    // reads them.
    Rig() {
        waves.setDevices({{"Device 0", source}});
        // With manual delivery the test drives capture itself: nothing arrives until seconds()
        // calls deliverNext.
        waves.setDelivery(wave::sim::SimWaveSystem::Delivery::Manual);
        mixers.addMixer(mixerWithMicrophone());
        settings = std::make_unique<SettingsStore>(dir.filePath("settings.ini"));
        records = dir.filePath("records");
        library = std::make_unique<Library>(records);
    }
    // Builds the window over the rig's parts and keeps it in the rig; FormCreate is left to the
    // test, which may first install a message answerer.
    TfmMain& make() {
        window = std::make_unique<TfmMain>(
            MainParts{waves, mixers, clock, dateTime, *settings, *library, records});
        return *window;
    }
    // The wall clock moves with the sample clock, so recordings that start
    // at different times get different names.
    void seconds(double s, uint8_t left, uint8_t right) {
        // Sixteen steps a second, each moving both clocks by 62 ms and delivering one buffer at
        // the given levels: 2 s makes 32 steps, about 1.98 s, and int() truncates, so 2.5 gives
        // 40. Processing events after each buffer lets the window react before the next one.
        for (int i = 0; i < int(s * 16); ++i) {
            source->left = left;
            source->right = right;
            clock.now += 62;
            dateTime.at = dateTime.at.addMSecs(62);
            // A fatal failure here returns only from seconds(), so the calling test goes on and
            // reports its own failures too.
            ASSERT_TRUE(waves.device() && waves.device()->deliverNext());
            QCoreApplication::processEvents();
        }
    }

    QTemporaryDir dir;
    std::shared_ptr<LevelSource> source = std::make_shared<LevelSource>();
    wave::sim::SimWaveSystem waves;
    mixer::SimMixerSystem mixers;
    ManualClock clock;
    FixedDateTime dateTime;
    std::unique_ptr<SettingsStore> settings;
    QString records;
    std::unique_ptr<Library> library;
    // Declared last, so it is destroyed first, before the settings, library, systems and folder it
    // was built from.
    std::unique_ptr<TfmMain> window;
};

const char* nameOf(Language l) {
    return l == Language::Chinese ? "Chinese" : "English";
}

// Each test runs once per language; the expected texts are the source texts
// or the committed .ts file's translations, never the program's own lookup.
class InLanguage : public ::testing::TestWithParam<Language> {
protected:
    // The .ts file is read afresh for each test, and a failed read or install stops the test
    // before it compares anything.
    void SetUp() override {
        QString error;
        ts_ = mgtest::readTsFile(QStringLiteral(MG_TS_FILE), &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        ASSERT_TRUE(i18n::install(GetParam()));
    }
    // Puts the source language back so that the next test, parameterised or not, starts from
    // Chinese.
    void TearDown() override { i18n::install(Language::Chinese); }

    // In Chinese the expected text is the source itself; in English it is looked up in the parsed
    // .ts messages by context, source and comment, the comment telling apart equal sources such as
    // 右 for a channel. A missing translation is reported, and its empty result then fails the
    // comparison too.
    QString expected(const char* context, const char* source, const char* comment = "") {
        if (GetParam() == Language::Chinese) {
            return QString::fromUtf8(source);
        }
        const QString t = mgtest::tsTranslation(
            ts_, QString::fromUtf8(context), QString::fromUtf8(source), QString::fromUtf8(comment));
        EXPECT_FALSE(t.isEmpty()) << context << ": " << source << " has no translation";
        return t;
    }

    std::vector<mgtest::TsMessage> ts_;
};

std::string languageName(const ::testing::TestParamInfo<Language>& info) {
    return nameOf(info.param);
}

// ---- first-run question ---------------------------------------------------

struct KeyCase {
    Qt::Key key;
    QString text;
    int width;  // the main window's width after the answer
};

class FirstRunQuestion : public InLanguage {};

// A real box: its text and buttons in the language, answered by the
// buttons' accelerator keys alone, as a keyboard user would.
TEST_P(FirstRunQuestion, TextButtonsAndAcceleratorKeys) {
    // Y answers yes to two-channel recording and must leave the window 625 wide; N leaves it 311.
    const KeyCase cases[] = {{Qt::Key_Y, "y", 625}, {Qt::Key_N, "n", 311}};
    for (const KeyCase& c : cases) {
        // A new rig per key gives a new settings file, so FormCreate asks the first-run question
        // again.
        Rig rig;
        // No answerer may be left over, since the timer below must find and answer a real modal
        // box.
        ASSERT_FALSE(MessageBox::hasAnswerer());
        QString title, text;
        QStringList buttons;
        // FormCreate blocks inside the box's own event loop, so the answer comes from a 10 ms
        // timer that runs there; a non-empty title means this box was already answered, so the key
        // is sent only once.
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !title.isEmpty()) {
                return;
            }
            title = box->windowTitle();
            text = box->text();
            for (QAbstractButton* b : box->buttons()) {
                buttons << b->text();
            }
            // Only the letter, with no modifier, is sent to the box, so the buttons' accelerators
            // alone must answer it.
            QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier, c.text);
            QApplication::sendEvent(box, &press);
        });
        poll.start();
        ASSERT_TRUE(rig.make().FormCreate());
        poll.stop();
        EXPECT_EQ(title, expected("MessageBox", "确认"));
        EXPECT_EQ(text, expected("TfmMain",
                                 "首次使用 Morrigalstane\n你要使用双声道录音？\n"
                                 "（如果你不确定，请按否）"));
        // Both buttons in order, each with its accelerator marker as the .ts file has it.
        EXPECT_EQ(buttons, QStringList({expected("MessageBox", "是(&Y)"),
                                        expected("MessageBox", "否(&N)")}));
        EXPECT_EQ(rig.window->width(), c.width) << c.text.toStdString();
        rig.window->close();
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, FirstRunQuestion,
                         ::testing::Values(Language::Chinese, Language::English), languageName);

// ---- main window ------------------------------------------------------------

class MainWindowTexts : public InLanguage {};

TEST_P(MainWindowTexts, CaptionsHintsAndMenu) {
    Rig rig;
    // Set before the window is built; the answerer below then fails the test on any message
    // FormCreate shows.
    rig.settings->setText(SettingsStore::kMixerMode, "1");
    TfmMain& w = rig.make();
    // Before FormCreate the title is the loading text in the language; after it, the product name,
    // untranslated.
    EXPECT_EQ(w.windowTitle(), expected("TfmMain", "载入"));
    {
        ScopedMessageAnswerer none([](const MessageBox::Request& r) {
            ADD_FAILURE() << "unexpected message " << r.text.toStdString();
            return MessageBox::Answer::Ok;
        });
        ASSERT_TRUE(w.FormCreate());
    }
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Morrigalstane"));  // the product's name
    // Reads a button's text, a group box's title or a label's text; any other or missing widget
    // gives an empty string after the failure is recorded.
    const auto text = [&w](const char* name) {
        auto* widget = w.findChild<QWidget*>(name);
        EXPECT_NE(widget, nullptr) << name;
        if (auto* b = qobject_cast<QAbstractButton*>(widget)) {
            return b->text();
        }
        if (auto* g = qobject_cast<QGroupBox*>(widget)) {
            return g->title();
        }
        if (auto* l = qobject_cast<QLabel*>(widget)) {
            return l->text();
        }
        return QString();
    };
    const auto hint = [&w](const char* name) {
        auto* widget = w.findChild<QWidget*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget ? widget->toolTip() : QString();
    };
    EXPECT_EQ(text("gbLeftRecord"), expected("TfmMain", " 录音模式 "));
    EXPECT_EQ(text("gbRightRecord"), expected("TfmMain", " 录音模式 "));
    EXPECT_EQ(text("rbLeftAuto"), expected("TfmMain", "自动"));
    EXPECT_EQ(text("rbRightManual"), expected("TfmMain", "手动"));
    EXPECT_EQ(text("rbLeftListen"), expected("TfmMain", "监听"));
    EXPECT_EQ(text("rbRightDisable"), expected("TfmMain", "关闭声道"));
    EXPECT_EQ(text("Label2"), expected("TfmMain", "左\n声道"));
    EXPECT_EQ(text("Label3"), expected("TfmMain", "右\n声道"));
    EXPECT_EQ(hint("rbLeftAuto"),
              expected("TfmMain", "如果声音级别达到指定值（在设置窗口）自动启动录音"));
    EXPECT_EQ(hint("rbRightDisable"), expected("TfmMain", "将不录制该声道声音"));
    EXPECT_EQ(hint("Img_AudioLib"), expected("TfmMain", "全部的录制保存在这里"));
    EXPECT_EQ(hint("LCDLeftTime"), expected("TfmMain", "左声道录音时间"));
    EXPECT_EQ(hint("LCDRightTime"), expected("TfmMain", "右声道录音时间"));
    // The record button keeps clear of its radio's caption and of the boxes.
    for (const auto& [radio, button, box] :
         {std::tuple{"rbLeftManual", "bLRecord", "rbLeftListen"},
          std::tuple{"rbRightManual", "bRRecord", "rbRightListen"}}) {
        // Longer English captions must not push into the record button: its left edge stays at
        // least 2 px past the end of its radio's preferred width, so a radio at x 10 with a hint
        // of 60 needs the button at 72 or more, and the button ends before the listen radio
        // starts.
        auto* r = w.findChild<QAbstractButton*>(radio);
        auto* b = w.findChild<QWidget*>(button);
        ASSERT_TRUE(r && b) << radio;
        EXPECT_GE(b->x() - (r->x() + r->sizeHint().width()), 2) << radio;
        EXPECT_LT(b->geometry().right(), w.findChild<QWidget*>(box)->x()) << button;
        EXPECT_GE(r->x(), 6) << radio;
    }

    // Separators are written as a dash so the menu compares as one list, items and gaps in order.
    auto* menu = w.findChild<QMenu*>("PopupMenu1");
    ASSERT_NE(menu, nullptr);
    QStringList items;
    for (QAction* a : menu->actions()) {
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    }
    EXPECT_EQ(items,
              QStringList({expected("TfmMain", "显示"), expected("TfmMain", "音频库"), "-",
                           expected("TfmMain", "访问网站"), "-", expected("TfmMain", "退出")}));
    w.close();
}

// A recording shorter than its minimum leaves no file, but a note under
// its channel (with the lengths in its tip) until the next one starts.
TEST_P(MainWindowTexts, ATooShortRecordingIsSaidUnderItsChannel) {
    Rig rig;
    rig.settings->setText(SettingsStore::kMixerMode, "1");
    TfmMain& w = rig.make();
    {
        ScopedMessageAnswerer none([](const MessageBox::Request& r) {
            ADD_FAILURE() << "unexpected message " << r.text.toStdString();
            return MessageBox::Answer::Ok;
        });
        ASSERT_TRUE(w.FormCreate());
    }
    w.show();
    auto* left = w.findChild<QLabel*>("lblLeftDropped");
    auto* right = w.findChild<QLabel*>("lblRightDropped");
    ASSERT_TRUE(left && right);
    EXPECT_FALSE(left->isVisible());
    rig.seconds(2, 220, 128);  // loud for 2 s, then the 4 quiet seconds: 6 s < 10 s
    // Five quiet seconds, 80 steps, let the silence end the recording before the checks.
    rig.seconds(5, 128, 128);
    EXPECT_FALSE(w.controller().LeftRecording());
    // Nothing was written to the records folder, yet the left note shows, and the right one, whose
    // channel stayed silent, does not.
    EXPECT_TRUE(QDir(rig.records).entryList({"*.wav"}, QDir::Files).isEmpty());
    EXPECT_TRUE(left->isVisible());
    EXPECT_FALSE(right->isVisible());
    EXPECT_EQ(left->text(), expected("TfmMain", "太短，未保存"));
    EXPECT_TRUE(left->toolTip().contains("00:00:10")) << left->toolTip().toStdString();
    // One loud second starts the next recording, which hides the note.
    rig.seconds(1, 220, 128);
    EXPECT_TRUE(w.controller().LeftRecording());
    EXPECT_FALSE(left->isVisible()) << "a new recording runs";
    w.close();
}

// A device that cannot start: the box says which device and why in the
// interface language, and the charts say that nothing is captured.
TEST_P(MainWindowTexts, ADeviceThatCannotStartIsSaidInWordsAndShown) {
    Rig rig;
    rig.settings->setText(SettingsStore::kMixerMode, "1");
    // Every open fails as an allocated device, so no channel can capture.
    rig.waves.failCall(wave::sim::SimWaveSystem::Call::Open, wave::MMSYSERR_ALLOCATED);
    TfmMain& w = rig.make();
    std::vector<QString> shown;
    {
        // Collects each box's text and answers Ok; the scope ends with FormCreate.
        ScopedMessageAnswerer log([&shown](const MessageBox::Request& r) {
            shown.push_back(r.text);
            return MessageBox::Answer::Ok;
        });
        ASSERT_TRUE(w.FormCreate());
    }
    w.show();
    ASSERT_EQ(shown.size(), 1u);
    const QStringList lines = shown[0].split(u'\n');
    ASSERT_GE(lines.size(), 3) << shown[0].toStdString();
    EXPECT_EQ(lines[0], expected("SetupHost", "初始化录音设备失败！"));
    // The second line names device 0, at its start or after a space, with the busy reason in the
    // TAudio context's text; the third names the --list-devices option, which is not translated.
    EXPECT_TRUE(lines[1].startsWith("0") || lines[1].contains(" 0")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(expected("TAudio", "设备已被占用。"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains("--list-devices"));
    for (const char* name : {"lblLeftNotCapturing", "lblRightNotCapturing"}) {
        auto* note = w.findChild<QLabel*>(name);
        ASSERT_NE(note, nullptr) << name;
        EXPECT_TRUE(note->isVisible()) << name;
        EXPECT_EQ(note->text(), expected("TfmMain", "没有录音输入"));
    }
    w.close();
}

INSTANTIATE_TEST_SUITE_P(Languages, MainWindowTexts,
                         ::testing::Values(Language::Chinese, Language::English), languageName);

// ---- library window ---------------------------------------------------------

class LibraryTexts : public InLanguage {};

// The boxes speak the interface language; the table shows the channel and
// listened texts in it while the library keeps its own texts.
TEST_P(LibraryTexts, MessagesAndTableAgainstTheStoredTexts) {
    QTemporaryDir dir;
    const QString records = dir.filePath("records");
    ASSERT_TRUE(QDir().mkpath(records));
    const QString name = QStringLiteral("20240517-140327.wav");
    writeTestWav(QDir(records).filePath(name), QByteArray(800, char(128)));
    {
        // The entry is saved by a first Library that is gone before the window's library reads the
        // folder, so the table shows what was stored.
        Library earlier(records);
        earlier.AddEntry(name, "2024/5/17", "14:03:27", "00:00:01", 1);
        ASSERT_TRUE(earlier.SaveDatabase());
    }
    Library library(records);
    SimPlayback player;
    TfmRecords window(
        library, [] {}, player);
    window.prepareOpening();

    std::vector<MessageBox::Request> asked;
    // Every box is recorded and answered No, so nothing the window asks changes the folder.
    ScopedMessageAnswerer answers([&asked](const MessageBox::Request& r) {
        asked.push_back(r);
        return MessageBox::Answer::No;
    });
    auto click = [&window](const char* button) {
        auto* b = window.findChild<QAbstractButton*>(button);
        ASSERT_NE(b, nullptr) << button;
        b->click();
    };
    click("bDelMark");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, expected("MessageBox", "信息"));
    EXPECT_EQ(asked[0].text, expected("RecordsController", "没有找到标记的音频文件！"));

    click("bDel");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].title, expected("MessageBox", "确认"));
    // The name fills the %1 of whichever text the language gives.
    EXPECT_EQ(asked[1].text, expected("RecordsController", "删除%1 ?").arg(name));
    EXPECT_TRUE(QFile::exists(QDir(records).filePath(name)));  // answered No

    // Column 3 is the channel and 5 the listened text; the model shows them in the language, the
    // comments channel and listened telling equal sources apart, while the entry's stored fields
    // stay the encoded Chinese texts.
    const RecordsModel* model = window.findChild<RecordsModel*>();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(),
              expected("RecordsModel", "声道"));
    EXPECT_EQ(model->data(model->index(0, 3), Qt::DisplayRole).toString(),
              expected("RecordsModel", "右", "channel"));
    EXPECT_EQ(model->data(model->index(0, 5), Qt::DisplayRole).toString(),
              expected("RecordsModel", "否", "listened"));
    ASSERT_EQ(library.entries().size(), 1u);
    EXPECT_EQ(library.entries()[0].fields[LibraryEntry::Channel], Library::encode("右"));
    EXPECT_EQ(library.entries()[0].fields[LibraryEntry::Listened], Library::encode("否"));
}

// The window opens wide enough for every column, the comments' whole, in
// either language's titles.
TEST_P(LibraryTexts, TheCommentColumnIsWholeAtTheOpeningSize) {
    QTemporaryDir dir;
    Library library(dir.filePath("records"));
    SimPlayback player;
    TfmRecords window(
        library, [] {}, player);
    window.prepareOpening();
    window.show();
    QCoreApplication::processEvents();
    QTableView* table = window.table();
    const int comment = LibraryEntry::Comment;
    // 586 is the least opening width; the comment column must reach its design width and end
    // inside the viewport, so the table cannot scroll sideways.
    EXPECT_GE(window.width(), 586);
    EXPECT_GE(table->columnWidth(comment), RecordsModel::columnWidth(comment));
    EXPECT_LE(table->columnViewportPosition(comment) + table->columnWidth(comment),
              table->viewport()->width());
    EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0) << "the table scrolls sideways";
    window.close();
}

INSTANTIATE_TEST_SUITE_P(Languages, LibraryTexts,
                         ::testing::Values(Language::Chinese, Language::English), languageName);

// ---- files ----------------------------------------------------------------

// Every file of a records folder by name.
std::map<QString, QByteArray> filesOf(const QString& folder) {
    // Only files, keyed by name; the sorted map lets two folders compare name by name in order.
    std::map<QString, QByteArray> out;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files)) {
        QFile file(f.filePath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        out[f.fileName()] = file.readAll();
    }
    return out;
}

// The same sound on both channels, the same clock: two recordings, a
// library of two entries.
std::map<QString, QByteArray> recordIn(Language language) {
    // The language is installed before the rig is built, so the window is made in it; Chinese is
    // put back before returning.
    EXPECT_TRUE(i18n::install(language));
    Rig rig;
    rig.settings->setText(SettingsStore::kMixerMode, "1");
    for (const char* cancel : {"LCancel", "RCancel"}) {
        rig.settings->setNumber(cancel, 1);
    }
    rig.make();
    EXPECT_TRUE(rig.window->FormCreate());
    // Left loud alone for 40 steps, then both loud for 40, then 128 quiet steps so both recordings
    // can end before the window closes; the right channel turns loud 2480 ms after the left, so
    // its recording gets its own name.
    rig.seconds(2.5, 250, 128);
    rig.seconds(2.5, 250, 250);
    rig.seconds(8, 128, 128);
    rig.window->close();
    auto files = filesOf(rig.records);
    i18n::install(Language::Chinese);
    return files;
}

TEST(LanguageFiles, LibraryAndRecordingsAreTheSameBytesInEitherLanguage) {
    // Each run has its own rig and folder; the runs are compared by their name lists and then byte
    // by byte.
    const auto chinese = recordIn(Language::Chinese);
    const auto english = recordIn(Language::English);
    ASSERT_TRUE(chinese.count("database.dat"));
    EXPECT_GE(chinese.size(), 3u);  // the library and two recordings
    std::vector<QString> names;
    for (const auto& [name, bytes] : chinese) {
        names.push_back(name);
    }
    std::vector<QString> englishNames;
    for (const auto& [name, bytes] : english) {
        englishNames.push_back(name);
    }
    EXPECT_EQ(englishNames, names);
    for (const auto& [name, bytes] : chinese) {
        const auto other = english.find(name);
        ASSERT_NE(other, english.end()) << name.toStdString();
        EXPECT_TRUE(other->second == bytes) << name.toStdString() << " differs";
    }
    // The library holds the channel texts of the file format.
    const QByteArray& db = english.at("database.dat");
    // The English run still stores the Chinese channel texts, in the library's encoding.
    EXPECT_TRUE(db.contains(Library::encode("左")));
    EXPECT_TRUE(db.contains(Library::encode("右")));
}

}  // namespace
