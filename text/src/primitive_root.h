// The primitive root of a word: the shortest u with word = u^t.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace quintara::hangul {

// Length of the primitive root of `word` (non-empty), by the prefix function;
// `scratch` is reused between calls.
std::size_t primitive_root_length(std::u16string_view word, std::vector<std::size_t>& scratch);

} // namespace quintara::hangul
