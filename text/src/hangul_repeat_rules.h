// The rules value that drives one pass of the Hangul repeat filter. Both
// passes are the same scan; they differ only in these three settings.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace quintara::hangul {

struct PassRules {
    // Whitespace-class code points may stand between occurrences.
    bool whitespace_between;
    // Occurrences a unit needs, the first included; 2 or more.
    std::uint64_t min_count;
    // Syllables in the shortest unit tried; 1 or more.
    std::size_t shortest_unit;

    // The fewest syllables a match takes: min_count copies of the shortest unit.
    constexpr std::uint64_t least_syllables() const { return min_count * shortest_unit; }
};

// First pass: min_repeats + 1 occurrences of a unit of one or more
// syllables, spaced or back to back (min_repeats below 1 behaves as 1).
constexpr PassRules spaced_rules(int min_repeats)
{
    return {.whitespace_between = true,
            .min_count = static_cast<std::uint64_t>(std::max(min_repeats, 1)) + 1,
            .shortest_unit = 1};
}

// Second pass: two back-to-back occurrences of a unit of two or more.
constexpr PassRules adjacent_rules()
{
    return {.whitespace_between = false, .min_count = 2, .shortest_unit = 2};
}

} // namespace quintara::hangul
