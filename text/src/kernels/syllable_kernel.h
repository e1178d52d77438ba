// The syllable searches' kernel, written once over a lane-traits type L
// (see candidate_kernel.h) and compiled for each instruction set beside the
// candidate kernel: four vectors of code units (two of UTF-8 bytes) are
// tested at a time, then the search finishes one by one.
#pragma once

#include "encoded_text.h"
#include "hangul_classes.h"
#include "kernels/lane_classes.h"

#include <bit>
#include <cstddef>
#include <cstdint>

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
// looked for by vectors, and where there are some, only those bytes are
// tested, from the lowest bit of the vectors' masks up: a syllable starts on
// one. Testing each byte up to the first syllable would cost about seven
// instructions a byte, and in subtitles a syllable follows a cue's number
// and times some forty bytes on (the filter alone by callgrind instruction
// counts, bench/README.md).
template <typename L>
std::size_t find_syllable_utf8(const unsigned char* s, std::size_t n, std::size_t i)
{
    constexpr std::size_t step = 2 * L::BYTES;
    static_assert(step <= 64);
    for (; i + step <= n; i += step) {
        const auto low = syllable_lead_bytes<L>(L::load(s + i));
        const auto high = syllable_lead_bytes<L>(L::load(s + i + L::BYTES));
        // Told that most steps hold no lead, GCC keeps the step over text
        // without any as short as a loop that only looks for them.
        if (__builtin_expect(!L::any(low | high), 1))
            continue;
        for (std::uint64_t leads =
                 std::uint64_t{L::bits(low)} | (std::uint64_t{L::bits(high)} << L::BYTES);
             leads != 0; leads &= leads - 1) {
            const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(leads));
            if (utf8_syllable_at(s, n, at))
                return at;
        }
    }
    for (; i < n; ++i)
        if (utf8_syllable_at(s, n, i))
            return i;
    return n;
}

} // namespace quintara::hangul::kernels
