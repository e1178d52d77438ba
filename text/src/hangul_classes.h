// The two character classes of the Hangul repeat filter: Hangul syllables
// (U+AC00 to U+D7AF) and the 29 whitespace code points that may stand between
// spaced occurrences. Every member of both classes is one UTF-16 code unit and
// no surrogate belongs to either, so UTF-16 text is classified unit by unit.
#pragma once

#include <cstdint>
#include <quintara/hangul_repeat_filter.h>

namespace quintara::hangul {

constexpr char16_t SYLLABLE_FIRST = 0xAC00;
constexpr char16_t SYLLABLE_LAST = 0xD7AF;

constexpr bool is_syllable(char16_t c)
{
    return static_cast<char16_t>(c - SYLLABLE_FIRST) <= SYLLABLE_LAST - SYLLABLE_FIRST;
}

// The byte could lead a syllable in UTF-8: EA to ED.
constexpr bool is_syllable_lead_byte(unsigned char b)
{
    return static_cast<unsigned char>(b - 0xEA) <= 0xED - 0xEA;
}

// The whitespace class, for code units (see quintara::is_repeat_whitespace).
constexpr bool is_separator_space(char16_t c)
{
    return is_repeat_whitespace(c);
}

// The same for an ASCII byte (below 0x80): 09 to 0D and 1C to 20, by one
// shift of a mask of them.
constexpr bool is_ascii_separator_space(unsigned char b)
{
    constexpr std::uint64_t spaces = 0x1'F000'3E00;
    return b <= 0x20 && ((spaces >> b) & 1) != 0;
}

// The mask against the class, byte by byte, when the engine is compiled.
constexpr bool ascii_spaces_agree()
{
    for (unsigned b = 0; b < 0x80; ++b) {
        if (is_ascii_separator_space(static_cast<unsigned char>(b)) !=
            is_separator_space(static_cast<char16_t>(b)))
            return false;
    }
    return true;
}
static_assert(ascii_spaces_agree());

} // namespace quintara::hangul
