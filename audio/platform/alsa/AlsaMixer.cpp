// The enumeration of ALSA mixers, numbered as the wave-in devices are.
#include "audio/platform/alsa/AlsaMixer.h"

#include <utility>

#include "audio/platform/alsa/AlsaMessages.h"
#include "audio/platform/alsa/AlsaMixerDevice.h"
#include "audio/platform/alsa/AlsaWave.h"

namespace mixer {

AlsaMixerSystem::AlsaMixerSystem(std::string defaultDevice) : default_(std::move(defaultDevice)) {
    wave::alsa::messages::keep();  // its failures are reported by result, not on stderr
}

std::string AlsaMixerSystem::deviceName(unsigned id) const {
    if (id == 0) {
        return default_;
    }
    const auto devices = wave::alsa::AlsaWaveSystem::captureDevices();
    return id < devices.size() ? "hw:" + std::to_string(devices[id].card) : std::string();
}

unsigned AlsaMixerSystem::mixerCount() {
    if (const auto devices = wave::alsa::AlsaWaveSystem::captureDevices(); devices.size() > 1) {
        return static_cast<unsigned>(devices.size());
    }
    // No capture card: a sound server behind the default device may still mix.
    snd_mixer_t* m = nullptr;
    if (openSimpleMixer(default_, m) < 0) {
        return 0;
    }
    snd_mixer_close(m);
    return 1;
}

MMResult AlsaMixerSystem::mixerCaps(unsigned id, MixerCaps& out) {
    const std::string device = deviceName(id);
    if (device.empty()) {
        return MMSYSERR_BADDEVICEID;
    }
    snd_mixer_t* m = nullptr;
    if (const int err = openSimpleMixer(device, m); err < 0) {
        return fromAlsa(err);
    }
    out.productName = productNameOf(m, device);
    out.manufacturerId = 0;
    out.destinations = destinationCount(m);
    snd_mixer_close(m);
    return MMSYSERR_NOERROR;
}

// The default playback device is mixed where the default capture is: the
// default control device.
MMResult AlsaMixerSystem::mixerIdForWaveOut(unsigned waveOutId, unsigned& mixerId) {
    if (waveOutId != 0) {
        return MMSYSERR_BADDEVICEID;
    }
    if (mixerCount() == 0) {
        return MMSYSERR_NODRIVER;
    }
    mixerId = 0;
    return MMSYSERR_NOERROR;
}

MMResult AlsaMixerSystem::mixerOpen(std::unique_ptr<MixerDevice>& out, unsigned id,
                                    ChangeNotify notify) {
    const std::string device = deviceName(id);
    if (device.empty()) {
        return MMSYSERR_BADDEVICEID;
    }
    snd_mixer_t* m = nullptr;
    if (const int err = openSimpleMixer(device, m); err < 0) {
        return fromAlsa(err);
    }
    out = openedMixerDevice(m, std::move(notify));
    return MMSYSERR_NOERROR;
}

}  // namespace mixer
