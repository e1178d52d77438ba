// The syllable searches' kernel, written once over a lane-traits type L
// (see candidate_kernel.h) and compiled for each instruction set beside the
// candidate kernel: four vectors of code units (two of UTF-8 bytes) are
// tested at a time, then the search finishes one by one.
#pragma once

#include "encoded_text.h"
#include "hangul_classes.h"
#include "kernels/lane_classes.h"

#include <cstddef>

namespace quintara::hangul::kernels {

// The first syllable at or after i, or n.
template <typename L>
std::size_t find_syllable_utf16(const char16_t* s, std::size_t n, std::size_t i)
{
    constexpr std::size_t step = 4 * L::UNITS;
    while (i + step <= n) {
        const auto m = syllable_units<L>(L::load(s + i)) |
                       syllable_units<L>(L::load(s + i + L::UNITS)) |
                       syllable_units<L>(L::load(s + i + 2 * L::UNITS)) |
                       syllable_units<L>(L::load(s + i + 3 * L::UNITS));
        if (L::any(m))
            break;
        i += step;
    }
    while (i < n && !is_syllable(s[i]))
        ++i;
    return i;
}

// The first code unit at or after i that is not a syllable, or n.
template <typename L>
std::size_t find_non_syllable_utf16(const char16_t* s, std::size_t n, std::size_t i)
{
    constexpr std::size_t step = 4 * L::UNITS;
    while (i + step <= n) {
        const auto m = syllable_units<L>(L::load(s + i)) &
                       syllable_units<L>(L::load(s + i + L::UNITS)) &
                       syllable_units<L>(L::load(s + i + 2 * L::UNITS)) &
                       syllable_units<L>(L::load(s + i + 3 * L::UNITS));
        if (!L::all(m))
            break;
        i += step;
    }
    while (i < n && is_syllable(s[i]))
        ++i;
    return i;
}

// The first syllable at or after i, or n: bytes that could lead one are
// looked for by vectors, and where there are some, the bytes are tested
// one by one.
template <typename L>
std::size_t find_syllable_utf8(const unsigned char* s, std::size_t n, std::size_t i)
{
    constexpr std::size_t step = 2 * L::BYTES;
    for (;;) {
        while (i + step <= n && !L::any(syllable_lead_bytes<L>(L::load(s + i)) |
                                        syllable_lead_bytes<L>(L::load(s + i + L::BYTES))))
            i += step;
        for (const std::size_t stop = i + step; i < n && i < stop; ++i)
            if (utf8_syllable_at(s, n, i))
                return i;
        if (i >= n)
            return n;
    }
}

} // namespace quintara::hangul::kernels
