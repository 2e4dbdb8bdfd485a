#pragma once
// Text conversions shared by the winmm backends (wide strings to UTF-8).
#include <string>

namespace winmm_text {

// UTF-8 of a wide string of at most `length` characters (stops at a NUL).
std::string toUtf8(const wchar_t* text, size_t length);
// At most `limit` UTF-8 characters of `s`.
std::string cutUtf8(const std::string& s, size_t limit);

}  // namespace winmm_text
