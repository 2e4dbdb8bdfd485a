#include "audio/platform/WaveApi.h"

namespace wave {

std::string standardErrorText(MMResult code) {
    switch (code) {
        case MMSYSERR_NOERROR:
            return "操作成功。";
        case MMSYSERR_ERROR:
            return "未指明的错误。";
        case MMSYSERR_BADDEVICEID:
            return "设备号超出范围。";
        case MMSYSERR_ALLOCATED:
            return "设备已被占用。";
        case MMSYSERR_INVALHANDLE:
            return "设备句柄无效。";
        case MMSYSERR_NODRIVER:
            return "没有安装驱动程序。";
        case MMSYSERR_NOMEM:
            return "内存不足。";
        case MMSYSERR_INVALFLAG:
            return "标志无效。";
        case MMSYSERR_INVALPARAM:
            return "参数无效。";
        case WAVERR_BADFORMAT:
            return "设备不支持此录音格式。";
        case WAVERR_STILLPLAYING:
            return "设备仍在工作。";
        case WAVERR_UNPREPARED:
            return "缓冲没有准备好。";
        case WAVERR_DEVICELOST:
            return "设备已断开。";
        default:
            return {};
    }
}

}  // namespace wave
