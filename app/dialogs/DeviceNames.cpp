/*
 * Builds one display name per wave-in device. A device whose capabilities cannot be read gets a
 * numbered placeholder, so line i is always device i. A name is cut at its first NUL and to 32
 * characters.
 */
#include "app/dialogs/DeviceNames.h"

#include <string>

#include "audio/platform/WaveApi.h"

QStringList WaveInDeviceNames(wave::WaveSystem& waves) {
    constexpr int kMaxNameLength = 32;
    QStringList names;
    const unsigned count = waves.waveInCount();
    for (unsigned i = 0; i < count; ++i) {
        std::string name;
        if (waves.waveInCaps(i, name) != wave::MMSYSERR_NOERROR) {
            names << QStringLiteral("未知设备 %1").arg(i);
            continue;
        }
        const std::string::size_type zero = name.find('\0');
        if (zero != std::string::npos) {
            name.resize(zero);
        }
        names << QString::fromStdString(name).left(kMaxNameLength);
    }
    return names;
}
