#pragma once
// Every value the program keeps between runs, in one table: its name, its
// kind and, for numbers, the range the dialogs allow and the value used
// when it is missing. New settings get a line here and are read through
// SettingsStore::value(key), which refuses a value outside its range.
#include <QString>
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "recording/Thresholds.h"

namespace settings {

enum class Kind { Number, Text, Flag };

struct Key {
    const char* name;
    Kind kind;
    int32_t min = 0;
    int32_t max = 0;
    int32_t fallback = 0;
    const char* textFallback = "";

    QString qname() const { return QString::fromLatin1(name); }
};

inline constexpr int32_t kAny = std::numeric_limits<int32_t>::max();

// The twelve thresholds (the threshold dialog's ranges; the fallbacks are
// recording's defaults).
inline constexpr Key kLStart{"LStart", Kind::Number, 0, 31000, kDefaultThresholds.Start};
inline constexpr Key kLStop{"LStop", Kind::Number, 0, 31000, kDefaultThresholds.Stop};
inline constexpr Key kLBreak{"LBreak", Kind::Number, 1, 10, kDefaultThresholds.Break};
inline constexpr Key kLCancel{"LCancel", Kind::Number, 1, 100000, kDefaultThresholds.Cancel};
inline constexpr Key kRStart{"RStart", Kind::Number, 0, 31000, kDefaultThresholds.Start};
inline constexpr Key kRStop{"RStop", Kind::Number, 0, 31000, kDefaultThresholds.Stop};
inline constexpr Key kRBreak{"RBreak", Kind::Number, 1, 10, kDefaultThresholds.Break};
inline constexpr Key kRCancel{"RCancel", Kind::Number, 1, 100000, kDefaultThresholds.Cancel};
inline constexpr Key kMStart{"MStart", Kind::Number, 0, 31000, kDefaultThresholds.Start};
inline constexpr Key kMStop{"MStop", Kind::Number, 0, 31000, kDefaultThresholds.Stop};
inline constexpr Key kMBreak{"MBreak", Kind::Number, 1, 10, kDefaultThresholds.Break};
inline constexpr Key kMCancel{"MCancel", Kind::Number, 1, 100000, kDefaultThresholds.Cancel};
// In the order L, R, M and Start, Stop, Break, Cancel.
inline constexpr std::array<const Key*, 12> kThresholds = {&kLStart, &kLStop, &kLBreak, &kLCancel,
                                                           &kRStart, &kRStop, &kRBreak, &kRCancel,
                                                           &kMStart, &kMStop, &kMBreak, &kMCancel};

// The channel mode ("0" one channel, else two) and the four channel flags.
inline constexpr Key kMixerMode{"MixerMode", Kind::Text, 0, 0, 0, "1"};
inline constexpr Key kLeftChannelDisable{"LeftChannelDisable", Kind::Flag};
inline constexpr Key kRightChannelDisable{"RightChannelDisable", Kind::Flag};
inline constexpr Key kLeftManual{"LeftManual", Kind::Flag};
inline constexpr Key kRightManual{"RightManual", Kind::Flag};
inline constexpr std::array<const Key*, 4> kFlags = {&kLeftChannelDisable, &kRightChannelDisable,
                                                     &kLeftManual, &kRightManual};

inline constexpr Key kDeviceID{"DeviceID", Kind::Number, 0, kAny, 0};

// Options beyond the original eighteen values; absent unless set.
inline constexpr Key kPreRollMs{"PreRollMs", Kind::Number, 0, 10000, 0};
inline constexpr Key kOnRecording{"OnRecording", Kind::Text};
inline constexpr Key kLanguage{"Language", Kind::Text};
inline constexpr Key kWebPort{"WebPort", Kind::Number, 0, 65535, 0};
inline constexpr Key kWebAddress{"WebAddress", Kind::Text, 0, 0, 0, "127.0.0.1"};
inline constexpr Key kWebToken{"WebToken", Kind::Text};
// The kind of file a kept recording becomes: "wav", "flac" or "opus", and
// Opus's bit rate in kbit/s.
inline constexpr Key kRecordingFormat{"RecordingFormat", Kind::Text, 0, 0, 0, "wav"};
inline constexpr Key kOpusBitrate{"OpusBitrate", Kind::Number, 6, 256, 16};
// Capture and recordings: 8000, 16000 or 48000 samples a second, 8 or 16 bits.
inline constexpr Key kSampleRate{"SampleRate", Kind::Number, 8000, 48000, 8000};
inline constexpr Key kSampleBits{"SampleBits", Kind::Number, 8, 16, 8};
// "iso": files named yyyyMMdd-HHmmss.wav in every locale; else (and when
// missing) from the digits of the locale's date and time texts.
inline constexpr Key kFileNames{"FileNames", Kind::Text};
inline constexpr const char* kIsoFileNames = "iso";
// A token that reaches only /metrics and /api/health (at least 16 characters).
inline constexpr Key kMetricsToken{"MetricsToken", Kind::Text};
// The desktop program starts with the session (off by default).
inline constexpr Key kAutostart{"Autostart", Kind::Flag};
// Retention (0: off): days kept, all recordings' size in GB, free space in MB;
// recordings with a comment are kept unless KeepCommented is 0.
inline constexpr Key kKeepDays{"KeepDays", Kind::Number, 0, 36500, 0};
inline constexpr Key kKeepGB{"KeepGB", Kind::Number, 0, 1000000, 0};
inline constexpr Key kMinFreeMB{"MinFreeMB", Kind::Number, 0, 100000000, 0};
inline constexpr Key kKeepCommented{"KeepCommented", Kind::Number, 0, 1, 1};

// Every key above, for listings and checks.
const std::vector<const Key*>& allKeys();

}  // namespace settings
