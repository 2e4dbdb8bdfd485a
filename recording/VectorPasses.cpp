#include "recording/VectorPasses.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vectorpasses {
namespace {

// Sixteen bytes handled as one (the compiler's vector extension).
using Bytes16 = uint8_t __attribute__((vector_size(kLanes)));

// The largest byte at each position modulo 16, from `i` on, added to `most`.
Lanes finishLanes(Bytes16 most, const uint8_t* data, size_t i, size_t n) {
    for (; i + kLanes <= n; i += kLanes) {
        Bytes16 v;
        std::memcpy(&v, data + i, kLanes);
        most = most > v ? most : v;
    }
    Lanes lanes;
    std::memcpy(lanes.data(), &most, kLanes);
    for (size_t k = 0; i < n; ++i, ++k) {
        lanes[k] = std::max(lanes[k], data[i]);
    }
    return lanes;
}

#if defined(__x86_64__) && defined(__GNUC__)
// Thirty-two bytes at a time where the processor has AVX2 (twice as fast);
// a 32-byte lane and the one 16 bytes on hold the same position modulo 16.
__attribute__((target("avx2"))) Lanes laneMaximaWide(const uint8_t* data, size_t n) {
    using Bytes32 = uint8_t __attribute__((vector_size(2 * kLanes)));
    Bytes32 most{};
    size_t i = 0;
    for (; i + 2 * kLanes <= n; i += 2 * kLanes) {
        Bytes32 v;
        std::memcpy(&v, data + i, 2 * kLanes);
        most = most > v ? most : v;
    }
    Bytes16 low;
    Bytes16 high;
    std::memcpy(&low, &most, kLanes);
    std::memcpy(&high, reinterpret_cast<const uint8_t*>(&most) + kLanes, kLanes);
    return finishLanes(low > high ? low : high, data, i, n);
}

// (The processor is asked first: this runs among the static initialisers.)
const bool kWide = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
#endif

}  // namespace

// One vector maximum per 16 bytes.
Lanes laneMaxima(const uint8_t* data, size_t n) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (kWide) {
        return laneMaximaWide(data, n);
    }
#endif
    return finishLanes(Bytes16{}, data, 0, n);
}

void everyOtherByte(const uint8_t* in, uint8_t* out, size_t n) {
    size_t i = 0;
#if defined(__SSE2__)
    // Sixteen frames at a time: keep the low byte of each 16-bit pair, pack.
    // The 32 bytes loaded reach one byte past in[2 * (i + 15)], so a whole
    // frame more must follow (the right channel's last byte ends the buffer).
    const __m128i low = _mm_set1_epi16(0x00FF);
    for (; i + 17 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i + 16));
        const __m128i packed = _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), packed);
    }
#endif
    for (; i < n; ++i) {
        out[i] = in[2 * i];
    }
}

}  // namespace vectorpasses
