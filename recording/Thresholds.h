#pragma once
// The twelve thresholds: sets for the left and right channel of two and for
// the single channel, each Start and Stop (level), Break and Cancel (seconds).
#include <array>
#include <cstdint>

struct ThresholdSet {
    int32_t Start;
    int32_t Stop;
    int32_t Break;
    int32_t Cancel;
};

// Each channel's values until the user sets others.
inline constexpr ThresholdSet kDefaultThresholds{18000, 3000, 4, 10};

struct ThresholdValues {
    int32_t LStart, LStop, LBreak, LCancel;
    int32_t RStart, RStop, RBreak, RCancel;
    int32_t MStart, MStop, MBreak, MCancel;

    ThresholdValues() { SetDefaultThresholds(); }

    void SetDefaultThresholds() {
        LStart = RStart = MStart = kDefaultThresholds.Start;
        LStop = RStop = MStop = kDefaultThresholds.Stop;
        LBreak = RBreak = MBreak = kDefaultThresholds.Break;
        LCancel = RCancel = MCancel = kDefaultThresholds.Cancel;
    }

    ThresholdSet left() const { return {LStart, LStop, LBreak, LCancel}; }
    ThresholdSet right() const { return {RStart, RStop, RBreak, RCancel}; }
    ThresholdSet single() const { return {MStart, MStop, MBreak, MCancel}; }

    // By index, in the order L, R, M and Start, Stop, Break, Cancel (the
    // order of the thresholds in the table of setting keys).
    static constexpr std::array<int32_t ThresholdValues::*, 12> kFields = {
        &ThresholdValues::LStart,  &ThresholdValues::LStop,   &ThresholdValues::LBreak,
        &ThresholdValues::LCancel, &ThresholdValues::RStart,  &ThresholdValues::RStop,
        &ThresholdValues::RBreak,  &ThresholdValues::RCancel, &ThresholdValues::MStart,
        &ThresholdValues::MStop,   &ThresholdValues::MBreak,  &ThresholdValues::MCancel};
    int32_t& at(int index) { return this->*kFields[index]; }
    int32_t at(int index) const { return this->*kFields[index]; }
};
