#include "audio/platform/alsa/AlsaMessages.h"

#include <alsa/asoundlib.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace wave::alsa::messages {

namespace {

constexpr size_t kKept = 16;  // a failure gives about ten; more add nothing

std::mutex& lock() {
    static std::mutex m;
    return m;
}

std::vector<std::string>& kept() {
    static std::vector<std::string> lines;
    return lines;
}

// Called on any thread that uses alsa-lib (capture, playback, the mixer).
void handler(const char* /*file*/, int /*line*/, const char* /*function*/, int err, const char* fmt,
             ...) {
    char text[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    std::string line = text;
    if (err != 0 && line.find(snd_strerror(err)) == std::string::npos) {
        line += std::string(": ") + snd_strerror(err);
    }
    std::lock_guard guard(lock());
    if (kept().size() < kKept) {
        kept().push_back(std::move(line));
    } else {
        kept().back() = std::move(line);  // the last one stays the newest
    }
}

}  // namespace

void keep() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(&handler); });
}

std::string take() {
    std::lock_guard guard(lock());
    std::vector<std::string> lines;
    lines.swap(kept());
    if (lines.empty()) {
        return {};
    }
    // The first names the cause, the last what failed in the end.
    if (lines.size() == 1 || lines.front() == lines.back()) {
        return lines.front();
    }
    return lines.front() + "; " + lines.back();
}

}  // namespace wave::alsa::messages
