// The Hangul repeat filter over UTF-16 code units, without Qt. It collapses a
// word of Hangul syllables repeated several times in a row into one
// occurrence: first min_repeats + 1 or more occurrences of a word of one or
// more syllables, with or without whitespace between them; then, on that
// result, two or more back-to-back occurrences of a word of two or more
// syllables. All other text is passed through unchanged.
#pragma once

#include <string>
#include <string_view>

namespace hangul {

// Filters `text` with `min_repeats` repetitions after a first occurrence
// (min_repeats below 1 behaves as 1). Returns false when the text comes back
// unchanged, leaving `out` untouched; otherwise returns true with the result
// in `out`, which is then shorter than `text`.
bool collapse_korean_repeats(std::u16string_view text, int min_repeats, std::u16string& out);

// The filtered text (min_repeats below 1 behaves as 1).
std::u16string remove_strong_korean_repeats(std::u16string_view text, int min_repeats = 2);

} // namespace hangul
