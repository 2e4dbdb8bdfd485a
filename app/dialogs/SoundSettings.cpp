/*
 * Picks the first installed of three sound-settings candidates, in a fixed order, using a finder
 * that can be swapped out, and starts it detached. The finder used by OpenSoundSettings searches
 * PATH through QStandardPaths.
 */
#include "app/dialogs/SoundSettings.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

// One literal, so the translation check sees the whole text.
// clang-format off
const char* const kNoSoundSettings = QT_TRANSLATE_NOOP("SoundSettings", "没有找到声音设置程序。\n请安装 pavucontrol（PulseAudio 音量控制），\n或者 alsamixer（alsa-utils）和一个终端程序。");
// clang-format on

QString NoSoundSettingsText() {
    // The literal was only marked for translation; the lookup happens here, in the language
    // current at call time.
    return QCoreApplication::translate("SoundSettings", kNoSoundSettings);
}

std::optional<SoundSettingsCommand> FindSoundSettingsCommand(const ExecutableFinder& find) {
    const QString pavucontrol = find(QStringLiteral("pavucontrol"));
    if (!pavucontrol.isEmpty()) {
        return SoundSettingsCommand{pavucontrol, {}};
    }
    const QString gnome = find(QStringLiteral("gnome-control-center"));
    if (!gnome.isEmpty()) {
        return SoundSettingsCommand{gnome, {QStringLiteral("sound")}};
    }
    // alsamixer is a terminal program: it needs both.
    const QString terminal = find(QStringLiteral("x-terminal-emulator"));
    const QString alsamixer = find(QStringLiteral("alsamixer"));
    if (!terminal.isEmpty() && !alsamixer.isEmpty()) {
        // The terminal runs alsamixer by its full path through its -e option.
        return SoundSettingsCommand{terminal, {QStringLiteral("-e"), alsamixer}};
    }
    return std::nullopt;
}

bool OpenSoundSettings() {
    const auto command = FindSoundSettingsCommand(
        [](const QString& name) { return QStandardPaths::findExecutable(name); });
    // With no command found this short-circuits and nothing is started; false from startDetached
    // covers a program that would not run.
    return command && QProcess::startDetached(command->program, command->arguments);
}
