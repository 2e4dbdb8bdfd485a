#pragma once
// What the page shows of the recorder while it runs: both channels' levels
// and whether each one records.
#include <QString>
#include <cstdint>

namespace web {

struct LiveStatus {
    bool stereo = true;
    int32_t level[2] = {0, 0};  // 0..32767, as the level bars
    bool recording[2] = {false, false};
    QString elapsed[2];  // "00:00:00"

    bool operator==(const LiveStatus& o) const {
        return stereo == o.stereo && level[0] == o.level[0] && level[1] == o.level[1] &&
               recording[0] == o.recording[0] && recording[1] == o.recording[1] &&
               elapsed[0] == o.elapsed[0] && elapsed[1] == o.elapsed[1];
    }
};

}  // namespace web
