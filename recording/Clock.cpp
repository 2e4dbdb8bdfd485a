/*
 * Reads the monotonic clock in milliseconds and keeps only the low 32 bits, so the tick wraps
 * about every 49.7 days.
 */
#include "recording/Clock.h"

#include <ctime>

uint32_t SystemClock::tick() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    return static_cast<uint32_t>(ms);
}
