// Thirty-two-byte vectors for x86-64 processors with AVX2, chosen at run time
// beside the sixteen-byte ones of vector_lanes.h that every target has. Code
// that uses them carries HANGUL_WIDE_TARGET, and its callers ask
// wide_lanes_available() first. On other targets HANGUL_WIDE_LANES stays
// undefined, and so does all of this but that question, whose answer there
// is no. A lane predicate needed in both widths is written once for each: a
// template over both vector types would be compiled without AVX2 for the
// wide ones, which GCC warns changes how they are passed (-Wpsabi).
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define HANGUL_WIDE_LANES 1

#include "hangul_classes.h"

#include <cstdint>
#include <cstring>
#include <immintrin.h>

#define HANGUL_WIDE_TARGET __attribute__((target("avx2")))

namespace quintara::hangul::wide_lanes {

using U8 = std::uint8_t __attribute__((vector_size(32)));
using M8 = std::int8_t __attribute__((vector_size(32)));
using U16 = std::uint16_t __attribute__((vector_size(32)));
using M16 = std::int16_t __attribute__((vector_size(32)));

HANGUL_WIDE_TARGET inline U16 load(const char16_t* at)
{
    U16 v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

HANGUL_WIDE_TARGET inline U8 load(const unsigned char* at)
{
    U8 v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

// Bit i set where byte lane i of `mask` (all ones or all zeros) is set.
HANGUL_WIDE_TARGET inline std::uint32_t bits(M8 mask)
{
    return static_cast<std::uint32_t>(_mm256_movemask_epi8((__m256i)mask));
}

// Thirty-two bits for the sixteen 16-bit lanes of `low` and then of `high`.
// The pack works within each half of the vectors, so the quarters are put
// back in order before the bits are taken.
HANGUL_WIDE_TARGET inline std::uint32_t bits(M16 low, M16 high)
{
    const __m256i packed = _mm256_packs_epi16((__m256i)low, (__m256i)high);
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_permute4x64_epi64(packed, 0xD8)));
}

// Lanes set where the code unit is a syllable (U+AC00 to U+D7AF).
HANGUL_WIDE_TARGET inline M16 syllable_units(U16 v)
{
    return (v - static_cast<std::uint16_t>(SYLLABLE_FIRST)) <=
           static_cast<std::uint16_t>(SYLLABLE_LAST - SYLLABLE_FIRST);
}

// Lanes set where the byte could lead a syllable in UTF-8 (EA to ED).
HANGUL_WIDE_TARGET inline M8 syllable_lead_bytes(U8 v)
{
    return (v - std::uint8_t{0xEA}) <= std::uint8_t{0xED - 0xEA};
}

} // namespace quintara::hangul::wide_lanes

#endif

namespace quintara::hangul {

// The processor runs the thirty-two-byte lanes; asked once.
inline bool wide_lanes_available()
{
#if defined(HANGUL_WIDE_LANES)
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
#else
    return false;
#endif
}

} // namespace quintara::hangul
