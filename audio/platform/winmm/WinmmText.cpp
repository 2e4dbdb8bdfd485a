/*
 * Converts winmm's wide strings to UTF-8 and shortens UTF-8 text to a character count; toUtf8
 * sizes its output with one WideCharToMultiByte call and fills it with a second.
 */
#include "audio/platform/winmm/WinmmText.h"

#include <windows.h>

namespace winmm_text {

std::string toUtf8(const wchar_t* text, size_t length) {
    size_t n = 0;
    while (n < length && text[n] != 0) {
        ++n;
    }
    if (n == 0) {
        return {};
    }
    const int wide = static_cast<int>(n);
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, wide, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0) {
        WideCharToMultiByte(CP_UTF8, 0, text, wide, out.data(), bytes, nullptr, nullptr);
    }
    return out;
}

std::string cutUtf8(const std::string& s, size_t limit) {
    size_t chars = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        // Only lead bytes count, not continuation bytes (10xxxxxx); with limit 2, "abc" reaches
        // its third lead byte at i=2 and returns "ab".
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && chars++ == limit) {
            return s.substr(0, i);
        }
    }
    return s;
}

}  // namespace winmm_text
