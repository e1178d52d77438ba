// A plain reference for the Hangul repeat filter, written step by step from
// the rules: at each position try every candidate unit from the longest, count
// its occurrences one by one, take the first that reaches the minimum. Slow
// (cubic and worse) and only for checking the real filter on small texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace reference {

bool is_syllable(char16_t c);
bool is_whitespace(char16_t c);

// First pass: min_count occurrences, whitespace allowed between them.
std::u16string spaced_pass(std::u16string_view text, std::uint64_t min_count);

// Second pass: two back-to-back occurrences of a unit of two or more.
std::u16string adjacent_pass(std::u16string_view text);

// Both passes, min_repeats + 1 occurrences in the first (min_repeats >= 1).
std::u16string filter(std::u16string_view text, int min_repeats);

} // namespace reference
