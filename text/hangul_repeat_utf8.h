// The Hangul repeat filter over UTF-8 text, without Qt: the same result as the
// UTF-16 interface, given as spans of the input so that a caller can write it
// without copying or transcoding. The engine reads the UTF-8 bytes directly.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hangul {

// Filters `text`, which must be valid UTF-8, with `min_repeats` repetitions
// after a first occurrence (below 1 behaves as 1), and appends to `pieces`
// the spans of `text` whose concatenation, in order, is the result (`text`
// itself when nothing changes, nothing for an empty text).
void collapse_korean_repeats_utf8(std::string_view text, int min_repeats,
                                  std::vector<std::string_view>& pieces);

// The filtered text as one string.
std::string remove_strong_korean_repeats_utf8(std::string_view text, int min_repeats = 2);

} // namespace hangul
