#pragma once
// What the web page shows of a running recorder, the same for the desktop
// and the modes without a window.
#include <cstdint>

#include "recording/ChannelController.h"
#include "web/LiveStatus.h"

// `levels`: the levels last shown, left (or single) and right.
inline web::LiveStatus liveStatusOf(const ChannelController& c, const int32_t (&levels)[2],
                                    bool stereo) {
    web::LiveStatus s;
    s.stereo = stereo;
    for (int i = 0; i < 2; ++i) {
        const auto& slot = c.slot(i ? Slot::Right : Slot::Left);
        s.level[i] = levels[i];
        s.recording[i] = slot.recording;
        s.elapsed[i] = slot.elapsed;
    }
    return s;
}
