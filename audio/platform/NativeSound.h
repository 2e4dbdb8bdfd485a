#pragma once
// The operating system's own sound devices, chosen when the program is built:
// ALSA on Linux, winmm on Windows. The program's entry points name these
// types only; everything else works through WaveApi.h, MixerApi.h and
// MediaPlayer.
#ifdef _WIN32
#include "audio/platform/winmm/WinmmMixer.h"
#include "audio/platform/winmm/WinmmPlayback.h"
#include "audio/platform/winmm/WinmmWave.h"

namespace native {
using WaveSystem = wave::winmm::WinmmWaveSystem;
using MixerSystem = mixer::WinmmMixerSystem;
using Playback = WinmmPlayback;
}  // namespace native
#else
#include "audio/platform/alsa/AlsaMixer.h"
#include "audio/platform/alsa/AlsaPlayback.h"
#include "audio/platform/alsa/AlsaWave.h"

namespace native {
using WaveSystem = wave::alsa::AlsaWaveSystem;
using MixerSystem = mixer::AlsaMixerSystem;
using Playback = AlsaPlayback;
}  // namespace native
#endif
