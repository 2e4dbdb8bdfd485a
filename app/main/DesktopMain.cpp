// The desktop program: single-instance test, the three long-lived windows in
// their order, then the event loop until the main window closes.
#include "app/DesktopMain.h"

#include <QApplication>
#include <QDir>
#include <cstdio>

#include "app/cli/CommandLine.h"
#include "app/cli/SignalPipe.h"
#include "app/cli/WebAccess.h"
#include "app/dialogs/TfmSetup.h"
#include "app/i18n/Language.h"
#include "app/main/QtTranslations.h"
#include "app/main/SingleInstance.h"
#include "app/main/TfmMain.h"
#include "app/settings/RecorderSettings.h"
#include "audio/platform/NativeSound.h"
#include "library/Library.h"
#include "library/TfmRecords.h"
#include "recording/RecordingJournal.h"
#include "recording/RecordsFolder.h"
#include "ui/DialogLook.h"
#include "ui/MessageBox.h"
#include "ui/ProgramLook.h"

namespace {

const char* const kAlreadyRunning = QT_TRANSLATE_NOOP("DesktopMain", "Morrigalstane 已经运行。");
const char* const kFolderUnusable = QT_TRANSLATE_NOOP("DesktopMain", "无法使用录音文件夹 %1：%2");
const char* const kFolderInUse =
    QT_TRANSLATE_NOOP("DesktopMain", "录音文件夹 %1 正被另一个 Morrigalstane 使用（进程 %2）。");

QString shown(const char* text) {
    return QCoreApplication::translate("DesktopMain", text);
}

// The option, the stored value or the desktop's languages choose the
// interface language before the first text is shown.
void installLanguage(const QString& option, const SettingsStore& settings) {
    const i18n::Language language =
        i18n::choose(option, settings.text(i18n::kSettingName).value_or(QString()),
                     QLocale::system().uiLanguages());
    i18n::install(language);
    // Qt's own dialogs (file dialog, standard buttons) speak it too.
    installQtTranslations(i18n::interfaceLocale(language));
    ProgramLook::setPictureLanguage(language == i18n::Language::English ? QStringLiteral("en")
                                                                        : QString());
}

// The web page when the settings turn it on (WebPort above 0).
std::unique_ptr<WebAccess> startWebPage(SettingsStore& settings, Library& library, TfmMain& main) {
    const WebValues web = RecorderSettings::readWeb(settings);
    if (web.port <= 0) {
        return nullptr;
    }
    QTextStream out(stdout);
    QTextStream err(stderr);
    return WebAccess::start(
        web.address + u':' + QString::number(web.port), settings, library,
        [&main] { main.SaveDatabase(); }, [&main] { return main.liveStatus(); }, out, err,
        &main.counters());
}

}  // namespace

int runDesktop(int argc, char** argv) {
    // Read before QApplication takes its own arguments out of argv.
    const CommandLine options = CommandLine::parse(argc, argv);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(SettingsStore::kOrganisation);
    QApplication::setApplicationName(SettingsStore::kApplication);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(ProgramLook::programIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("morrigalstane"));
    SettingsStore settings;
    installLanguage(options.language, settings);

    // Claimed before any window or box: a second start meanwhile is refused
    // as "already running", whichever records folder it names.
    SingleInstance instance;
    switch (instance.claim()) {
        case SingleInstance::Claim::AnotherRuns:
            MessageBox::plain(nullptr, shown(kAlreadyRunning));
            return 0;
        case SingleInstance::Claim::Failed:
            qWarning("morrigalstane: no single-instance check: %s",
                     qPrintable(instance.errorText()));
            break;
        case SingleInstance::Claim::Claimed:
            break;
    }

    QString folderError;
    const QString wantedDir = options.recordsDir;
    const QString recordsDir = RecordsFolder::resolve(wantedDir, &folderError);
    native::WaveSystem waves;
    native::MixerSystem mixers;
    SystemClock clock;
    SystemDateTime dateTime;
    Library library(recordsDir);
    qint64 holder = 0;
    QString problem;
    if (!recordsDir.isEmpty() && !library.lockFolder(&holder, &problem)) {
        MessageBox::error(
            nullptr,
            problem.isEmpty()
                ? shown(kFolderInUse).arg(QDir::toNativeSeparators(recordsDir)).arg(holder)
                : shown(kFolderUnusable).arg(QDir::toNativeSeparators(recordsDir), problem));
        return 0;
    }
    if (const QString line = library.claimTakenOverLine(); !line.isEmpty()) {
        std::fprintf(stderr, "morrigalstane: %s\n", line.toLocal8Bit().constData());
    }
    native::Playback player;

    // Without a usable folder the window is told the one it wanted, says
    // why it cannot be used, and records nothing.
    TfmMain fmMain(MainParts{waves, mixers, clock, dateTime, settings, library,
                             recordsDir.isEmpty() ? RecordsFolder::wanted(wantedDir) : recordsDir});
    TfmSetup fmSetup(fmMain.setupHost(), &fmMain);
    TfmRecords fmRecords(
        library, [&fmMain] { fmMain.microphone().openForPlayback(); }, player, &fmMain);
    fmMain.setWindows(&fmSetup, &fmRecords);
    if (!recordsDir.isEmpty()) {
        fmMain.reportRecovery(journal::recover(library));
    }
    // The library is read before capture starts: a recording that finished
    // while the start-up still shows a message must not save over a library
    // that has not been read yet.
    if (!fmMain.FormCreate()) {
        return 0;
    }
    instance.setOnKnock([&fmMain] { fmMain.RestoreFromTray(); });
    const std::unique_ptr<WebAccess> webPage = startWebPage(settings, library, fmMain);
    // Stored numbers outside their ranges, each with the value used instead.
    for (const QString& line : settings.takeRefusalLines()) {
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    }

    SignalPipe stopSignals;
    QObject::connect(&stopSignals, &SignalPipe::stopRequested, &fmMain,
                     [&fmMain] { fmMain.endSession(); });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &fmMain,
                     [&fmMain] { fmMain.endSession(); });
    CentreOnScreen(&fmMain);
    // Started with the session: only the notification-area icon shows,
    // or a minimised window where the desktop has no notification area.
    if (!options.minimized) {
        fmMain.show();
    } else if (!fmMain.trayIcon() || !QSystemTrayIcon::isSystemTrayAvailable()) {
        fmMain.showMinimized();
    }
    app.exec();
    return 0;
}
