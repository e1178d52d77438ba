// The Z-function: for each position of a string, the length of the longest
// common prefix of the string and its suffix there. The runs finder and the
// runs strategy both measure extensions with it over texts joined by
// SEPARATOR, a code unit that occurs in no syllable stretch.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quintara::hangul {

constexpr char16_t SEPARATOR = 0;

// How far x[i + zi..len) goes on agreeing with x[zi..), given that the first
// zi code units agree. Four code units are compared at a time: on repetitive
// stretches most extensions are short, and a mismatch found by one wide
// comparison costs one predictable branch where unit by unit it costs an
// unpredictable one.
inline std::size_t extend(const char16_t* x, std::size_t len, std::size_t i, std::size_t zi)
{
    if constexpr (std::endian::native == std::endian::little) {
        while (i + zi + 4 <= len) {
            std::uint64_t a;
            std::uint64_t b;
            std::memcpy(&a, x + zi, sizeof a);
            std::memcpy(&b, x + i + zi, sizeof b);
            if (a != b)
                return zi + static_cast<std::size_t>(std::countr_zero(a ^ b)) / 16;
            zi += 4;
        }
    }
    while (i + zi < len && x[zi] == x[i + zi])
        ++zi;
    return zi;
}

// z[i] = longest common prefix of x[i..len) and x, for 1 <= i < limit;
// z[0] = len.
template <typename Length>
void z_function(const char16_t* x, std::size_t len, std::size_t limit, Length* z)
{
    z[0] = static_cast<Length>(len);
    std::size_t box_begin = 0;
    std::size_t box_end = 0;
    for (std::size_t i = 1; i < limit; ++i) {
        std::size_t zi = 0;
        if (i < box_end) {
            // Inside the box, a match shorter than what the box has left
            // is known to end where it does, with nothing to compare, which
            // spares a comparison at most positions of highly repetitive
            // stretches; the filter benchmark (run_text_bench) shows it on
            // the Fibonacci and Thue-Morse words.
            const std::size_t known = z[i - box_begin];
            if (known < box_end - i) {
                z[i] = static_cast<Length>(known);
                continue;
            }
            zi = box_end - i;
        }
        zi = extend(x, len, i, zi);
        z[i] = static_cast<Length>(zi);
        if (i + zi > box_end) {
            box_begin = i;
            box_end = i + zi;
        }
    }
}

// The Z-function of a string read through `x(i)`, for 0 <= i < len, with
// no copy of it: z[i] for 0 <= i < len. Returns the code units compared,
// at most one per position and one per code unit.
template <typename Read, typename Length>
std::size_t z_function_of(Read x, std::size_t len, Length* z)
{
    std::size_t compared = 0;
    if (len == 0)
        return compared;
    z[0] = static_cast<Length>(len);
    std::size_t box_begin = 0;
    std::size_t box_end = 0;
    for (std::size_t i = 1; i < len; ++i) {
        std::size_t zi = 0;
        if (i < box_end) {
            const std::size_t known = z[i - box_begin];
            if (known < box_end - i) {
                z[i] = static_cast<Length>(known);
                continue;
            }
            zi = box_end - i;
        }
        const std::size_t from = zi;
        while (i + zi < len && x(zi) == x(i + zi))
            ++zi;
        compared += zi - from + 1;
        z[i] = static_cast<Length>(zi);
        if (i + zi > box_end) {
            box_begin = i;
            box_end = i + zi;
        }
    }
    return compared;
}

// For each position i in [from, to) of a text read through `t(i)`, the
// length of the longest common prefix of the text from i and the pattern
// read through `x`, of `len` code units, whose Z-function is `zx`; handed
// to `found(i, length)` in increasing i and not kept. The text must be
// readable wherever it agrees with the pattern. Returns the code units
// compared, at most one per position and one per code unit of the text.
template <typename Pattern, typename Length, typename Text, typename Found>
std::size_t z_against(Pattern x, std::size_t len, const Length* zx, Text t, std::size_t from,
                      std::size_t to, Found found)
{
    std::size_t compared = 0;
    std::size_t box_begin = 0;
    std::size_t box_end = 0;
    for (std::size_t i = from; i < to; ++i) {
        std::size_t zi = 0;
        if (i < box_end) {
            const std::size_t known = zx[i - box_begin];
            if (known < box_end - i) {
                found(i, known);
                continue;
            }
            zi = box_end - i;
        }
        const std::size_t start = zi;
        while (zi < len && x(zi) == t(i + zi))
            ++zi;
        compared += zi - start + 1;
        found(i, zi);
        if (i + zi > box_end) {
            box_begin = i;
            box_end = i + zi;
        }
    }
    return compared;
}

// The longest common prefix of a text from i and a pattern whose Z-function
// is known, asked at increasing i, not necessarily every one: the box of the
// last match that reached furthest answers most positions inside it from the
// pattern's Z-function, with nothing compared, and each code unit compared
// past the box moves its end, so the work is at most one comparison per
// position asked and one per code unit of the text, as for z_against.
struct PrefixCursor {
    std::size_t box_begin = 0;
    std::size_t box_end = 0;

    // x: the pattern, of len code units, with zx its Z-function; t: the
    // text, of t_len code units. Adds the code units compared to
    // `compared`.
    template <typename Length>
    std::size_t at(const char16_t* x, std::size_t len, const Length* zx, const char16_t* t,
                   std::size_t t_len, std::size_t i, std::size_t& compared)
    {
        std::size_t zi = 0;
        if (i < box_end) {
            const std::size_t known = zx[i - box_begin];
            if (known < box_end - i)
                return known;
            zi = box_end - i;
        }
        const std::size_t limit = std::min(len, t_len - i);
        const std::size_t from = zi;
        if constexpr (std::endian::native == std::endian::little) {
            while (zi + 4 <= limit) {
                std::uint64_t a;
                std::uint64_t b;
                std::memcpy(&a, x + zi, sizeof a);
                std::memcpy(&b, t + i + zi, sizeof b);
                if (a != b) {
                    zi += static_cast<std::size_t>(std::countr_zero(a ^ b)) / 16;
                    compared += zi - from + 1;
                    return settle(i, zi);
                }
                zi += 4;
            }
        }
        while (zi < limit && x[zi] == t[i + zi])
            ++zi;
        compared += zi - from + 1;
        return settle(i, zi);
    }

private:
    std::size_t settle(std::size_t i, std::size_t zi)
    {
        if (i + zi > box_end) {
            box_begin = i;
            box_end = i + zi;
        }
        return zi;
    }
};

} // namespace quintara::hangul
