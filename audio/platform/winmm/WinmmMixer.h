#pragma once
// Mixer devices over the Windows multimedia API (mixerGetLineInfo and
// friends). Line, control and device numbers are winmm's own; volumes map
// linearly from each control's range onto 0..65535. Changes made by other
// programs arrive as MM_MIXM_CONTROL_CHANGE at a message-only window of the
// main thread, which the Qt event loop dispatches.
#include <map>
#include <string>

#include "audio/platform/MixerApi.h"

namespace mixer {

class WinmmMixerSystem : public MixerSystem {
public:
    unsigned mixerCount() override;
    MMResult mixerCaps(unsigned id, MixerCaps& out) override;
    MMResult mixerIdForWaveOut(unsigned waveOutId, unsigned& mixerId) override;
    MMResult mixerOpen(std::unique_ptr<MixerDevice>& out, unsigned id,
                       ChangeNotify notify) override;
};

// Our 0..65535 volume scale against a control's own range.
uint32_t volumeFromRange(uint32_t value, uint32_t min, uint32_t max);
uint32_t volumeToRange(uint32_t volume, uint32_t min, uint32_t max);

}  // namespace mixer
