#pragma once
// The modes without a window: recording from a WAV file, live recording from
// the sound card until a stop signal, and the list of capture devices.
#include <QTextStream>

#include "app/cli/CommandLine.h"

namespace wave {
class WaveSystem;
}
class SettingsStore;

// Exit codes: 0 done, 1 some recording or the library could not be saved or
// the device was still gone at the stop, 2 bad input or unusable device
// (nothing written).
namespace headless {

int runInput(const CommandLine& options, SettingsStore& settings, QTextStream& out,
             QTextStream& err);
int runLive(const CommandLine& options, SettingsStore& settings, wave::WaveSystem& waves,
            QTextStream& out, QTextStream& err);
int listDevices(wave::WaveSystem& waves, QTextStream& out, QTextStream& err);

}  // namespace headless
