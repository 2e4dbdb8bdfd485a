// Program entry: the desktop program, or one of the modes without a window.
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

#include "app/DesktopMain.h"
#include "app/cli/CommandLine.h"
#include "app/cli/Headless.h"
#include "app/i18n/Language.h"
#include "app/service/JournalLog.h"
#include "app/service/ServiceNotifier.h"
#include "app/settings/SettingsStore.h"
#include "audio/platform/NativeSound.h"

#ifndef MG_VERSION
#define MG_VERSION "unknown"
#endif

int main(int argc, char** argv) {
    const CommandLine options = CommandLine::parse(argc, argv);
    DesktopFailure desktopFailure;
    int desktopExit = 0;
    if (options.mode == CommandLine::Mode::Desktop) {
        desktopExit = launchDesktop(argc, argv, desktopFailure);
        if (!desktopFailure.text) {
            return desktopExit;
        }
    }

    // Qt's own event dispatcher wakes itself once per batch of posted events,
    // not once per event as the GLib one does: much less work per buffer.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) {
        qputenv("QT_NO_GLIB", "1");
    }
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(SettingsStore::kOrganisation);
    QCoreApplication::setApplicationName(SettingsStore::kApplication);
    QCoreApplication::setApplicationVersion(MG_VERSION);
    // Read once: the language, then the mode's own settings.
    SettingsStore settings;
    i18n::install(i18n::choose(options.language,
                               settings.text(i18n::kSettingName).value_or(QString()),
                               QLocale::system().uiLanguages()));
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Under systemd each line of standard error carries its priority.
    journal::PriorityDevice journalStream(2);
    if (service::stderrIsJournal()) {
        journal::setActive(true);
        err.setDevice(&journalStream);
    }
    const QString program = QStringLiteral("morrigalstane");
    if (desktopFailure.text) {
        err << program << ": "
            << QCoreApplication::translate("DesktopLoader", desktopFailure.text)
                   .arg(desktopFailure.detail)
            << Qt::endl;
        return desktopExit;
    }

    switch (options.mode) {
        case CommandLine::Mode::Invalid:
            // Parsed again for the reason in the interface language, now known.
            err << program << ": " << CommandLine::parse(argc, argv).error << "\n\n"
                << CommandLine::usage(program);
            return 2;
        case CommandLine::Mode::Help:
            out << CommandLine::usage(program);
            return 0;
        case CommandLine::Mode::Version:
            out << program << ' ' << MG_VERSION << Qt::endl;
            return 0;
        case CommandLine::Mode::ListDevices: {
            native::WaveSystem waves;
            return headless::listDevices(waves, out, err);
        }
        case CommandLine::Mode::Input:
            return headless::runInput(options, settings, out, err);
        case CommandLine::Mode::Headless: {
            native::WaveSystem waves;
            return headless::runLive(options, settings, waves, out, err);
        }
        case CommandLine::Mode::Desktop:
            break;
    }
    return 0;
}
