#pragma once
// The byte passes of the per-buffer step, over whole buffers with the
// processor's vector instructions (SSE2; AVX2 where the processor has it,
// chosen at run time).
#include <array>
#include <cstddef>
#include <cstdint>

namespace vectorpasses {

inline constexpr size_t kLanes = 16;
using Lanes = std::array<uint8_t, kLanes>;

// The largest byte at each position modulo 16; lanes start at 0, which an
// empty buffer leaves as they are.
Lanes laneMaxima(const uint8_t* data, size_t n);

// out[i] = in[2 * i] for n bytes: one channel out of interleaved frames.
void everyOtherByte(const uint8_t* in, uint8_t* out, size_t n);

}  // namespace vectorpasses
