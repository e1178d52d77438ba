// The reference scan. Its classes are spelled out as lists, apart from the
// filter's own, so that a wrong member in either shows up as a difference.
#include "reference_scan.h"

#include <algorithm>
#include <array>

namespace reference {

namespace {

constexpr std::array<char16_t, 29> WHITESPACE = {
    0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x001C, 0x001D, 0x001E, 0x001F, 0x0020,
    0x0085, 0x00A0, 0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006,
    0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};

// One pass of the scan. `spaced`: whitespace may stand between occurrences;
// `shortest`: the shortest candidate unit.
std::u16string pass(std::u16string_view in, bool spaced, std::uint64_t min_count,
                    std::size_t shortest)
{
    const std::size_t n = in.size();
    std::u16string out;
    std::size_t p = 0;
    std::size_t c = 0;
    while (p < n) {
        // 1. L: the syllables that follow one another from p on.
        std::size_t run = 0;
        while (p + run < n && is_syllable(in[p + run]))
            ++run;
        bool matched = false;
        // 2. Candidates from the longest.
        for (std::size_t k = run; k >= shortest && k >= 1 && !matched; --k) {
            const std::u16string_view unit = in.substr(p, k);
            // 3. Count the occurrences, starting with the one at p.
            std::uint64_t count = 1;
            std::size_t e = p + k;
            for (;;) {
                std::size_t w = e;
                if (spaced)
                    while (w < n && is_whitespace(in[w]))
                        ++w;
                if (w + k <= n && in.substr(w, k) == unit) {
                    ++count;
                    e = w + k;
                } else {
                    break;
                }
            }
            // 4. The first candidate that reaches the minimum is the match.
            if (count >= min_count) {
                out.append(in.substr(c, p - c));
                out.append(unit);
                p = e;
                c = e;
                matched = true;
            }
        }
        if (!matched)
            ++p;
    }
    out.append(in.substr(c));
    return out;
}

} // namespace

bool is_syllable(char16_t c)
{
    return c >= 0xAC00 && c <= 0xD7AF;
}

bool is_whitespace(char16_t c)
{
    return std::find(WHITESPACE.begin(), WHITESPACE.end(), c) != WHITESPACE.end();
}

std::u16string spaced_pass(std::u16string_view text, std::uint64_t min_count)
{
    return pass(text, true, min_count, 1);
}

std::u16string adjacent_pass(std::u16string_view text)
{
    return pass(text, false, 2, 2);
}

std::u16string filter(std::u16string_view text, int min_repeats)
{
    return adjacent_pass(spaced_pass(text, static_cast<std::uint64_t>(min_repeats) + 1));
}

} // namespace reference
