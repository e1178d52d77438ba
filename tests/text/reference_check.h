// The filter against the reference scan on one text: both passes on their
// own and the whole filter, under every scan setting, through the UTF-16 and
// the UTF-8 interfaces. Shared by the randomized test and the fuzz target.
#pragma once

#include <string>

namespace reference {

// One code point (not a surrogate) in UTF-8.
std::string utf8_of(char32_t c);

// UTF-16 (well-formed) to UTF-8.
std::string to_utf8(std::u16string_view text);

// Empty when every result equals the reference's; otherwise what differed.
std::string check_against_reference(const std::u16string& text, int min_repeats);

} // namespace reference
