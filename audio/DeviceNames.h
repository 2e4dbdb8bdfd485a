#pragma once
// The wave-in devices' product names, one per device number.
#include <QStringList>

namespace wave {
class WaveSystem;
}

// Line i names wave-in device i: its product name up to the first zero and
// at most 32 characters, or "未知设备 i" when its capabilities cannot be read.
QStringList WaveInDeviceNames(wave::WaveSystem& waves);
