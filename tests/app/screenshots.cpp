// Renders every window of the program over simulated devices and writes
// one PNG per window into the folder given as the only argument (the README's
// pictures live in docs/screenshots). The input, the clock and the library are
// made up here, so the pictures come out the same on every run.
//
//   mg_screenshots OUTPUT_DIR [LANGUAGE [LIBRARY_LOCALE]]
//
// LANGUAGE is "zh_CN" (the default) or "en". LIBRARY_LOCALE (such as
// "zh_CN") writes the library's dates and times as a run under that locale
// did; by default as the system's locale writes them. Exit code 0 when every picture
// was written, shows more than one colour, and every text of the window fits
// its control.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTextStream>
#include <QToolButton>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

#include "app/dialogs/TfmAbout.h"
#include "app/dialogs/TfmDevices.h"
#include "app/dialogs/TfmPorog.h"
#include "app/dialogs/TfmSetup.h"
#include "app/i18n/Language.h"
#include "app/main/TfmMain.h"
#include "audio/platform/sim/SimMixer.h"
#include "audio/platform/sim/SimPlayback.h"
#include "audio/platform/sim/SimWave.h"
#include "library/DateTimeTexts.h"
#include "library/Library.h"
#include "library/TfmFilter.h"
#include "library/TfmRecords.h"
#include "tests/app/MainWindowRig.h"
#include "tests/support/TestWav.h"
#include "ui/MessageBox.h"
#include "ui/ProgramLook.h"

namespace {

// The locale the shown library was recorded under.
QLocale libraryLocale = QLocale::system();

// Two voices: the left talks in bursts, the right mutters below its start
// threshold. One level per buffer of 500 frames.
class TwoVoices : public wave::sim::SampleSource {
public:
    wave::MMResult begin(const wave::WaveFormat& format) override {
        channels_ = format.channels;
        return wave::MMSYSERR_NOERROR;
    }
    size_t read(uint8_t* dst, size_t bytes) override {
        const size_t frames = bytes / channels_;
        const int left = peak(buffer_, 0.0);
        const int right = peak(buffer_, 2.1) / 3;
        for (size_t i = 0; i < frames; ++i) {
            const bool up = (i / 8) % 2 == 0;
            dst[i * channels_] = uint8_t(up ? 128 + left : 128 - left);
            if (channels_ == 2) {
                dst[i * channels_ + 1] = uint8_t(up ? 128 + right : 128 - right);
            }
        }
        ++buffer_;
        return frames * channels_;
    }

private:
    // Syllables of about half a second with short gaps, louder and softer.
    static int peak(int buffer, double phase) {
        const double t = buffer / 16.0 + phase;
        const double syllable = std::max(0.0, std::sin(t * 5.5));
        const double phrase = 0.55 + 0.45 * std::sin(t * 0.9);
        return int(4 + 120 * syllable * phrase);
    }
    uint16_t channels_ = 2;
    int buffer_ = 0;
};

void writeWav(const QString& path, int ms) {
    writeTestWav(path, QByteArray(8 * ms, char(128)));
}

// Everything the windows are built from, in a temporary folder.
class Scene : public mgtest::MainWindowRig {
public:
    explicit Scene(bool stereo)
        : MainWindowRig(
              {{"Line in (card 0)", std::make_shared<TwoVoices>()}, {"USB microphone", nullptr}},
              mgtest::mixerWithMicrophone(true, 30000)) {
        settings->setText(SettingsStore::kMixerMode, stereo ? "1" : "0");
        settings->setNumber(SettingsStore::kDeviceID, 0);
        QDir().mkpath(records);
        fillLibrary();
        make();
    }

    bool start() {
        if (!window->FormCreate()) {
            return false;
        }
        setup = std::make_unique<TfmSetup>(window->setupHost(), window.get());
        recordsWindow = std::make_unique<TfmRecords>(
            *library, [] {}, player, window.get());
        window->setWindows(setup.get(), recordsWindow.get());
        window->move(0, 0);
        window->show();
        return true;
    }

    // Seconds of input, buffer by buffer, as the sound card would give them.
    void listen(double seconds) {
        for (int i = 0; i < int(seconds * 16); ++i) {
            clock.now += 62;
            if (!waves.device() || !waves.device()->deliverNext()) {
                return;
            }
            QApplication::processEvents();
        }
    }

    SimPlayback player;
    std::unique_ptr<TfmSetup> setup;
    std::unique_ptr<TfmRecords> recordsWindow;

private:
    // A library as a few days of use leave it.
    void fillLibrary() {
        struct Row {
            const char* name;
            QDate date;
            QTime time;
            const char* length;
            int channel;
            const char* listened;
            const char* comment;
        };
        const Row rows[] = {
            {"20240515081204.wav", {2024, 5, 15}, {8, 12, 4}, "00:00:41", 0, "是", "早班交接"},
            {"20240515093317.wav", {2024, 5, 15}, {9, 33, 17}, "00:01:58", 1, "是", ""},
            {"20240516140250.wav",
             {2024, 5, 16},
             {14, 2, 50},
             "00:00:23",
             0,
             "部分",
             "Tower, runway 27"},
            {"20240516171009.wav", {2024, 5, 16}, {17, 10, 9}, "00:03:12", 1, "否", "客户回电"},
            {"20240517074531.wav", {2024, 5, 17}, {7, 45, 31}, "00:00:15", 0, "否", ""},
            {"20240517110122.wav", {2024, 5, 17}, {11, 1, 22}, "00:00:37", 1, "否", ""},
        };
        const DateTimeTexts texts = DateTimeTexts::forLocale(libraryLocale);
        Library earlier(records);
        for (const Row& r : rows) {
            writeWav(QDir(records).filePath(r.name), 200);
            earlier.AddEntry(r.name, texts.dateText(r.date), texts.timeText(r.time), r.length,
                             r.channel);
            LibraryEntry& e = earlier.entries().back();
            e.setText(LibraryEntry::Listened, QString::fromUtf8(r.listened));
            e.setText(LibraryEntry::Comment, QString::fromUtf8(r.comment));
        }
        earlier.SaveDatabase();
    }
};

class Shooter {
public:
    explicit Shooter(QString dir) : dir_(std::move(dir)) {}

    void shoot(QWidget* w, const QString& name) {
        w->show();
        QApplication::processEvents();
        checkFit(w, name);
        const QImage image = w->grab().toImage();
        const QString path = QDir(dir_).filePath(name + ".png");
        if (image.isNull() || !image.save(path)) {
            fail(name, "could not be rendered or saved");
        } else if (oneColour(image)) {
            fail(name, "is blank");
        } else {
            QTextStream(stdout) << path << ' ' << image.width() << 'x' << image.height() << '\n';
        }
    }
    void fail(const QString& name, const QString& why) {
        QTextStream(stderr) << name << ": " << why << '\n';
        ok_ = false;
    }
    bool ok() const { return ok_; }

private:
    // Every visible caption must fit inside its control: a longer text
    // would be cut (labels, buttons, boxes keep the window's fixed places).
    void checkFit(QWidget* window, const QString& name) {
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(window)) {
                continue;
            }
            const int need = neededWidth(w);
            if (need > w->width()) {
                fail(name, QStringLiteral("%1 needs %2 pixels for \"%3\" but has %4")
                               .arg(w->objectName())
                               .arg(need)
                               .arg(textOf(w))
                               .arg(w->width()));
            }
            if (auto* label = qobject_cast<QLabel*>(w); label && label->wordWrap()) {
                // One pixel of a last line's descent may be cut unseen.
                const int height = label->heightForWidth(label->width());
                if (height > label->height() + 1) {
                    fail(name, QStringLiteral("%1 needs %2 lines of height for \"%3\" but has %4")
                                   .arg(w->objectName())
                                   .arg(height)
                                   .arg(textOf(w))
                                   .arg(label->height()));
                }
            }
        }
    }
    static QString textOf(QWidget* w) {
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            return b->text();
        }
        if (auto* l = qobject_cast<QLabel*>(w)) {
            return l->text();
        }
        if (auto* g = qobject_cast<QGroupBox*>(w)) {
            return g->title();
        }
        return {};
    }
    // The width the control's text needs; 0 when it has none to check.
    static int neededWidth(QWidget* w) {
        const QFontMetrics fm(w->font());
        QString text = textOf(w);
        text.remove(u'&');
        if (text.isEmpty()) {
            return 0;
        }
        int widest = 0;
        for (const QString& line : text.split(u'\n')) {
            widest = std::max(widest, fm.horizontalAdvance(line));
        }
        QStyle* style = w->style();
        if (qobject_cast<QCheckBox*>(w)) {
            return widest + style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w) +
                   style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, w);
        }
        if (qobject_cast<QRadioButton*>(w)) {
            return widest + style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, w) +
                   style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, w);
        }
        if (auto* b = qobject_cast<QPushButton*>(w)) {
            const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
            return widest + icon + 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, w);
        }
        if (qobject_cast<QToolButton*>(w)) {
            return widest + 4;
        }
        if (auto* l = qobject_cast<QLabel*>(w)) {
            return l->wordWrap() ? 0 : widest + 2 * l->margin();
        }
        if (qobject_cast<QGroupBox*>(w)) {
            return widest + 16;  // the title sits inside the frame's corners
        }
        return 0;
    }

    static bool oneColour(const QImage& image) {
        const QRgb first = image.pixel(0, 0);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) != first) {
                    return false;
                }
            }
        }
        return true;
    }
    QString dir_;
    bool ok_ = true;
};

void mainWindows(Shooter& shooter) {
    {
        Scene stereo(true);
        if (!stereo.start()) {
            return shooter.fail("main-two-channels", "the main window did not start");
        }
        // Before any recording runs, so the mode can be changed.
        stereo.setup->prepare();
        shooter.shoot(stereo.setup.get(), "settings");
        stereo.setup->hide();

        // Seven seconds in: the left channel records, its lamp is lit.
        stereo.listen(7.0);
        shooter.shoot(stereo.window.get(), "main-two-channels");

        TfmPorog porog(stereo.window.get());
        porog.setCaptions(QCoreApplication::translate("TfmSetup", "自动录音 (左)"),
                          QCoreApplication::translate("TfmSetup", " 左声道 "));
        porog.load(stereo.window->controller().thresholds.left());
        shooter.shoot(&porog, "thresholds");

        TfmAbout about(stereo.window.get());
        shooter.shoot(&about, "about");

        TfmDevices devices(stereo.window->setupHost().waveInNames(), 0, stereo.window.get());
        shooter.shoot(&devices, "device-chooser");

        stereo.recordsWindow->prepareOpening();
        shooter.shoot(stereo.recordsWindow.get(), "library");

        TfmFilter filter(*stereo.recordsWindow, stereo.recordsWindow.get());
        filter.setToday(QDate(2024, 5, 17));
        for (const char* box : {"fDate", "fChannel"}) {
            if (auto* b = filter.findChild<QAbstractButton*>(box)) {
                b->click();
            }
        }
        shooter.shoot(&filter, "filter");
        stereo.window->close();
    }
    Scene mono(false);
    if (!mono.start()) {
        return shooter.fail("main-one-channel", "the main window did not start");
    }
    mono.listen(7.0);
    shooter.shoot(mono.window.get(), "main-one-channel");
    mono.window->close();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    if (argc < 2 || argc > 4) {
        QTextStream(stderr) << "usage: mg_screenshots OUTPUT_DIR [LANGUAGE [LIBRARY_LOCALE]]\n";
        return 2;
    }
    if (argc == 4) {
        libraryLocale = QLocale(QString::fromLocal8Bit(argv[3]));
    }
    const i18n::Language language =
        i18n::fromCode(argc >= 3 ? QString::fromLocal8Bit(argv[2]) : QString())
            .value_or(i18n::Language::Chinese);
    if (!i18n::install(language)) {
        QTextStream(stderr) << "cannot install the translation\n";
        return 1;
    }
    ProgramLook::setPictureLanguage(language == i18n::Language::English ? QStringLiteral("en")
                                                                        : QString());
    if (!QDir().mkpath(QString::fromLocal8Bit(argv[1]))) {
        QTextStream(stderr) << "cannot create " << argv[1] << '\n';
        return 1;
    }
    std::srand(1);  // the main window's idle trace
    // Any question (there should be none) is answered as a first user would.
    ScopedMessageAnswerer answers([](const MessageBox::Request& r) {
        QTextStream(stderr) << "unexpected message: " << r.text << '\n';
        return MessageBox::Answer::Yes;
    });
    Shooter shooter(QString::fromLocal8Bit(argv[1]));
    mainWindows(shooter);
    return shooter.ok() ? 0 : 1;
}
