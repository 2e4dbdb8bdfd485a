#pragma once
// Opening the desktop's own sound settings: the first of pavucontrol, the
// GNOME sound panel, or alsamixer in a terminal that is installed.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct SoundSettingsCommand {
    QString program;
    QStringList arguments;
};

// Maps a program name to its full path, "" when it is not installed.
using ExecutableFinder = std::function<QString(const QString&)>;

// The command to run, or nothing when no candidate is installed.
std::optional<SoundSettingsCommand> FindSoundSettingsCommand(const ExecutableFinder& find);

// Starts the command found on PATH, detached and without a shell. False when
// none is installed or it could not be started.
bool OpenSoundSettings();

// What to install when there is no sound-settings program.
extern const char* const kNoSoundSettings;
QString NoSoundSettingsText();  // in the interface language
