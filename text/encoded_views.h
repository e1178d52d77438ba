// A text of the filter seen one encoding at a time, for the code that is
// compiled once per encoding so that nothing in its inner loops asks which
// one it is (the exact candidate rule and the literal strategy): where
// syllables start and how many follow in a row, when two are equal, and
// where whitespace ends.
#pragma once

#include "encoded_text.h"
#include "hangul_classes.h"
#include "syllable_lanes.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace hangul {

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
    // The syllables in a row from x, counted up to limit + 1.
    std::size_t syllables_from(std::size_t x, std::size_t limit) const
    {
        std::size_t count = 0;
        while (count <= limit && syllable_at(x + count))
            ++count;
        return count;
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
    // The syllables in a row from x, counted up to limit + 1. Sixteen
    // syllables' bytes are classified at once where the text holds them: a
    // rest's length varies from word to word, and a loop's exit after one
    // to four syllables of three tests each is guessed wrong often. On
    // 2,000,000 code units of transcript-like Korean as UTF-8 the filter
    // took 6.98-7.05 ms so and 7.15-7.20 ms syllable by syllable, best of
    // 300 calls interleaved in one process, three times here (in UTF-16,
    // sixteen units classified at once made no difference).
    std::size_t syllables_from(std::size_t x, std::size_t limit) const
    {
        std::size_t count = 0;
        if (x + 50 <= n) {
            std::uint64_t starts = 0;
            for (std::size_t g = 0; g < 48; g += 16)
                starts |= std::uint64_t{lanes::bits(lanes::syllable_byte_triples(
                              lanes::load<lanes::U8>(s + x + g), lanes::load<lanes::U8>(s + x + g + 1),
                              lanes::load<lanes::U8>(s + x + g + 2)))}
                          << g;
            // Every third byte from x: a syllable's first.
            constexpr std::uint64_t firsts = 0x249249249249;
            count = std::min<std::size_t>(std::countr_zero(~starts & firsts) / 3, 16);
            if (count < 16)
                return std::min(count, limit + 1);
        }
        while (count <= limit && syllable_at(x + 3 * count))
            ++count;
        return count;
    }
    // Three bytes each.
    bool same_syllable(std::size_t a, std::size_t b) const
    {
        return s[a] == s[b] && s[a + 1] == s[b + 1] && s[a + 2] == s[b + 2];
    }
    std::size_t skip_whitespace(std::size_t x) const { return text.skip_whitespace(x); }
};

} // namespace hangul
