// Sixteen-byte vectors in GCC/Clang's portable vector extensions, and the one
// operation they lack: a bit per lane. The bits come from SSE2 on x86-64 and
// from NEON on ARM64; other targets take them lane by lane.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__aarch64__) && defined(__ARM_NEON)
#include <arm_neon.h>
#endif

namespace quintara::hangul::lanes {

using U8 = std::uint8_t __attribute__((vector_size(16)));
using M8 = std::int8_t __attribute__((vector_size(16)));
using U16 = std::uint16_t __attribute__((vector_size(16)));
using M16 = std::int16_t __attribute__((vector_size(16)));

template <typename Vector, typename Unit> inline Vector load(const Unit* at)
{
    Vector v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

// Bit i set where byte lane i of `mask` (all ones or all zeros) is set.
inline std::uint32_t bits(M8 mask)
{
#if defined(__SSE2__)
    return static_cast<std::uint32_t>(_mm_movemask_epi8((__m128i)mask));
#elif defined(__aarch64__) && defined(__ARM_NEON)
    static const std::uint8_t weights[16] = {1, 2, 4, 8, 16, 32, 64, 128,
                                             1, 2, 4, 8, 16, 32, 64, 128};
    const uint8x16_t weighted = vandq_u8((uint8x16_t)mask, vld1q_u8(weights));
    return vaddv_u8(vget_low_u8(weighted)) | (std::uint32_t{vaddv_u8(vget_high_u8(weighted))} << 8);
#else
    std::uint32_t out = 0;
    for (int i = 0; i < 16; ++i)
        out |= (mask[i] ? 1u : 0u) << i;
    return out;
#endif
}

// Sixteen bits for the eight 16-bit lanes of `low` and then of `high`.
inline std::uint32_t bits(M16 low, M16 high)
{
#if defined(__SSE2__)
    return static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_packs_epi16((__m128i)low, (__m128i)high)));
#elif defined(__aarch64__) && defined(__ARM_NEON)
    return bits((M8)vcombine_s8(vmovn_s16((int16x8_t)low), vmovn_s16((int16x8_t)high)));
#else
    std::uint32_t out = 0;
    for (int i = 0; i < 8; ++i)
        out |= (low[i] ? 1u : 0u) << i | (high[i] ? 1u : 0u) << (i + 8);
    return out;
#endif
}

} // namespace quintara::hangul::lanes
