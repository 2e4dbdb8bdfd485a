/*
 * Builds on its first call a list of keys: the twelve thresholds in their array order, then
 * MixerMode, then the four flags, then sixteen more keys in the order written. Later calls return
 * that same list.
 */
#include "app/settings/SettingKeys.h"

namespace settings {

const std::vector<const Key*>& allKeys() {
    static const std::vector<const Key*> keys = [] {
        std::vector<const Key*> all(kThresholds.begin(), kThresholds.end());
        all.push_back(&kMixerMode);
        all.insert(all.end(), kFlags.begin(), kFlags.end());
        for (const Key* k :
             {&kDeviceID, &kPreRollMs, &kOnRecording, &kLanguage, &kWebPort, &kWebAddress,
              &kWebToken, &kRecordingFormat, &kOpusBitrate, &kMetricsToken, &kAutostart, &kKeepDays,
              &kKeepGB, &kMinFreeMB, &kKeepCommented, &kFileNames}) {
            all.push_back(k);
        }
        return all;
    }();
    return keys;
}

}  // namespace settings
