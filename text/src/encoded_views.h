// A text of the filter seen one encoding at a time, for the code that is
// compiled once per encoding so that nothing in its inner loops asks which
// one it is (the exact candidate rule and the literal strategy): where
// syllables start, when two are equal, and where whitespace ends.
#pragma once

#include "encoded_text.h"
#include "hangul_classes.h"
#include "vector_lanes.h"

#include <bit>
#include <cstddef>
#include <cstdint>

namespace quintara::hangul {

// The three bytes at `at` as one big-endian number, read with one load of
// four: `at` + 4 must lie in the text.
inline std::uint32_t utf8_key(const unsigned char* at)
{
    std::uint32_t word = lanes::load<std::uint32_t>(at);
    if constexpr (std::endian::native == std::endian::little)
        word = __builtin_bswap32(word);
    return word >> 8;
}

// A syllable's three bytes as such a number.
inline bool is_utf8_syllable_key(std::uint32_t key)
{
    return key - UTF8_SYLLABLE_FIRST <= UTF8_SYLLABLE_LAST - UTF8_SYLLABLE_FIRST;
}

struct Utf16View {
    static constexpr std::size_t width = 1;
    const char16_t* s;
    std::size_t n;

    explicit Utf16View(const EncodedText& text)
        : s(text.utf16_data())
        , n(text.size())
    {
    }

    bool syllable_at(std::size_t x) const { return x < n && is_syllable(s[x]); }
    // The code unit at x, or 0 past the end: a syllable's key is equal to
    // another's exactly when the syllables are.
    std::uint32_t key_at(std::size_t x) const { return x < n ? s[x] : 0; }
    // The same where x < n is known.
    std::uint32_t key_in(std::size_t x) const { return s[x]; }
    static constexpr std::size_t key_read = 1;
    static bool is_syllable_key(std::uint32_t key)
    {
        return key - SYLLABLE_FIRST <= std::uint32_t{SYLLABLE_LAST - SYLLABLE_FIRST};
    }
    bool same_syllable(std::size_t a, std::size_t b) const { return s[a] == s[b]; }
    std::size_t skip_whitespace(std::size_t x) const
    {
        while (x < n && is_separator_space(s[x]))
            ++x;
        return x;
    }
};

struct Utf8View {
    static constexpr std::size_t width = 3;
    const EncodedText& text;
    const unsigned char* s;
    std::size_t n;

    explicit Utf8View(const EncodedText& encoded)
        : text(encoded)
        , s(encoded.utf8_data())
        , n(encoded.size())
    {
    }

    bool syllable_at(std::size_t x) const { return utf8_syllable_at(s, n, x); }
    // The three bytes at x as one big-endian number, 0 where fewer are left:
    // a syllable's key lies from UTF8_SYLLABLE_FIRST to UTF8_SYLLABLE_LAST,
    // and equals another's exactly when the syllables are equal. Where a
    // fourth byte follows, one load reads them.
    std::uint32_t key_at(std::size_t x) const
    {
        if (x + 4 <= n)
            return key_in(x);
        if (x + 3 <= n)
            return (std::uint32_t{s[x]} << 16) | (std::uint32_t{s[x + 1]} << 8) | s[x + 2];
        return 0;
    }
    // The same where x + key_read <= n is known.
    std::uint32_t key_in(std::size_t x) const { return utf8_key(s + x); }
    static constexpr std::size_t key_read = 4;
    static bool is_syllable_key(std::uint32_t key) { return is_utf8_syllable_key(key); }
    // Three bytes each.
    bool same_syllable(std::size_t a, std::size_t b) const
    {
        return s[a] == s[b] && s[a + 1] == s[b + 1] && s[a + 2] == s[b + 2];
    }
    // ASCII bytes are judged here, and so is a byte from 0x80 that leads no
    // whitespace code point (anything but C2, E1, E2 and E3): the run after a
    // word is nearly always one space before a syllable's lead, or none.
    std::size_t skip_whitespace(std::size_t x) const
    {
        for (; x < n && s[x] < 0x80; ++x) {
            if (!is_ascii_separator_space(s[x]))
                return x;
        }
        if (x >= n || (s[x] != 0xC2 && static_cast<unsigned char>(s[x] - 0xE1) > 0xE3 - 0xE1))
            return x;
        return text.skip_whitespace(x);
    }
};

} // namespace quintara::hangul
