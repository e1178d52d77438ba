// The two character classes of the Hangul repeat filter: Hangul syllables
// (U+AC00 to U+D7AF) and the 29 whitespace code points that may stand between
// spaced occurrences. Every member of both classes is one UTF-16 code unit and
// no surrogate belongs to either, so UTF-16 text is classified unit by unit.
#pragma once

namespace hangul {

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

// U+0009 to U+000D, U+001C to U+0020, U+0085, U+00A0, U+1680, U+2000 to
// U+200A, U+2028, U+2029, U+202F, U+205F and U+3000. Zero-width characters
// (U+200B, U+2060, U+FEFF) and U+180E are not in the class.
constexpr bool is_separator_space(char16_t c)
{
    // Syllables and most other text lie above the class: one comparison.
    if (c > 0x3000)
        return false;
    if (c <= 0x20)
        return (c >= 0x09 && c <= 0x0D) || c >= 0x1C;
    if (c < 0x85)
        return false;
    switch (c) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

} // namespace hangul
