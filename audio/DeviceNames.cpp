#include "audio/DeviceNames.h"

#include <QCoreApplication>
#include <string>

#include "audio/platform/WaveApi.h"

QStringList WaveInDeviceNames(wave::WaveSystem& waves) {
    constexpr int kMaxNameLength = 32;
    QStringList names;
    const unsigned count = waves.waveInCount();
    for (unsigned i = 0; i < count; ++i) {
        std::string name;
        if (waves.waveInCaps(i, name) != wave::MMSYSERR_NOERROR) {
            names << QCoreApplication::translate("WaveInDeviceNames", "未知设备 %1").arg(i);
            continue;
        }
        const std::string::size_type zero = name.find('\0');
        if (zero != std::string::npos) {
            name.resize(zero);
        }
        // Names the program gives itself (the default device) are translated;
        // the devices' own names have no translation and stay as they are.
        names
            << QCoreApplication::translate("WaveInDeviceNames", name.c_str()).left(kMaxNameLength);
    }
    return names;
}
