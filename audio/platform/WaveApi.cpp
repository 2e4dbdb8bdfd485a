/*
 * Maps each standard result code to a fixed source text marked for translation in the TAudio
 * context. The returned text is the untranslated source, so the caller translates it. Unknown
 * codes give an empty string.
 */
#include "audio/platform/WaveApi.h"

#include <QtGlobal>

namespace wave {

std::string standardErrorText(MMResult code) {
    switch (code) {
        case MMSYSERR_NOERROR:
            // QT_TRANSLATE_NOOP yields its source text unchanged; it only marks the text for
            // extraction.
            return QT_TRANSLATE_NOOP("TAudio", "操作成功。");
        case MMSYSERR_ERROR:
            return QT_TRANSLATE_NOOP("TAudio", "未指明的错误。");
        case MMSYSERR_BADDEVICEID:
            return QT_TRANSLATE_NOOP("TAudio", "设备号超出范围。");
        case MMSYSERR_ALLOCATED:
            return QT_TRANSLATE_NOOP("TAudio", "设备已被占用。");
        case MMSYSERR_INVALHANDLE:
            return QT_TRANSLATE_NOOP("TAudio", "设备句柄无效。");
        case MMSYSERR_NODRIVER:
            return QT_TRANSLATE_NOOP("TAudio", "没有安装驱动程序。");
        case MMSYSERR_NOMEM:
            return QT_TRANSLATE_NOOP("TAudio", "内存不足。");
        case MMSYSERR_INVALFLAG:
            return QT_TRANSLATE_NOOP("TAudio", "标志无效。");
        case MMSYSERR_INVALPARAM:
            return QT_TRANSLATE_NOOP("TAudio", "参数无效。");
        case WAVERR_BADFORMAT:
            return QT_TRANSLATE_NOOP("TAudio", "设备不支持此录音格式。");
        case WAVERR_STILLPLAYING:
            return QT_TRANSLATE_NOOP("TAudio", "设备仍在工作。");
        case WAVERR_UNPREPARED:
            return QT_TRANSLATE_NOOP("TAudio", "缓冲没有准备好。");
        case WAVERR_DEVICELOST:
            return QT_TRANSLATE_NOOP("TAudio", "设备已断开。");
        // Any code not listed here, such as a backend's own code, yields an empty string.
        default:
            return {};
    }
}

}  // namespace wave
