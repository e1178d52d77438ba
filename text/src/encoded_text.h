// The encoding front-end of the Hangul repeat filter: a text held as UTF-16
// code units or as UTF-8 bytes, seen the way the scan needs it. Every
// Hangul syllable is one UTF-16 code unit and three UTF-8 bytes (EA B0 80 to
// ED 9E AF), so a stretch of syllables starting at offset b holds syllable i
// at b + i * syllable_width(), and its syllables can be handed to the engine
// as UTF-16 codes with positions that map back exactly. Offsets count code
// units of the encoding (16-bit units or bytes). A UTF-8 text must be valid.
#pragma once

#include "hangul_classes.h"
#include "kernels/kernels.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quintara::hangul {

// The syllable that starts with the three bytes at `at`, as a code point,
// whether it is one or not.
inline char16_t utf8_three_byte_code(const unsigned char* at)
{
    return static_cast<char16_t>(((at[0] & 0x0F) << 12) | ((at[1] & 0x3F) << 6) | (at[2] & 0x3F));
}

// The bytes of a syllable read as one big-endian number: in valid UTF-8 the
// three-byte code points grow with that number, so the syllables are the
// numbers from UTF8_SYLLABLE_FIRST to UTF8_SYLLABLE_LAST.
constexpr std::uint32_t UTF8_SYLLABLE_FIRST = 0xEAB080;
constexpr std::uint32_t UTF8_SYLLABLE_LAST = 0xED9EAF;

// A syllable starts at byte x of the `n` bytes at `s`: a lead byte EA to ED
// with two more bytes in the text that complete a syllable. Past the lead,
// one comparison of the three bytes as a number.
inline bool utf8_syllable_at(const unsigned char* s, std::size_t n, std::size_t x)
{
    if (x + 3 > n || !is_syllable_lead_byte(s[x]))
        return false;
    const std::uint32_t bytes =
        (std::uint32_t{s[x]} << 16) | (std::uint32_t{s[x + 1]} << 8) | std::uint32_t{s[x + 2]};
    return bytes - UTF8_SYLLABLE_FIRST <= UTF8_SYLLABLE_LAST - UTF8_SYLLABLE_FIRST;
}

class EncodedText {
public:
    static EncodedText utf16(std::u16string_view text) { return EncodedText(text); }
    static EncodedText utf8(std::string_view text) { return EncodedText(text); }

    bool is_utf8() const { return utf8_ != nullptr; }
    std::size_t size() const { return size_; }
    // Code units per syllable: 1 or 3.
    std::size_t syllable_width() const { return utf8_ ? 3 : 1; }
    const char16_t* utf16_data() const { return utf16_; }
    const unsigned char* utf8_data() const { return utf8_; }

    // A syllable starts at x.
    bool syllable_at(std::size_t x) const
    {
        if (!utf8_)
            return x < size_ && is_syllable(utf16_[x]);
        return utf8_syllable_at(utf8_, size_, x);
    }
    // A syllable ends at x.
    bool syllable_before(std::size_t x) const
    {
        return x >= syllable_width() && syllable_at(x - syllable_width());
    }
    // The syllable at x (syllable_at(x)) as its UTF-16 code.
    char16_t code_at(std::size_t x) const
    {
        return utf8_ ? utf8_three_byte_code(utf8_ + x) : utf16_[x];
    }
    // A whitespace-class code point starts at x; its length in `length`.
    // In UTF-8 an ASCII byte, or a byte that leads no whitespace code point
    // (anything but C2, E1, E2 and E3, such as a syllable's lead after a
    // space), is answered here.
    bool whitespace_at(std::size_t x, std::size_t& length) const
    {
        length = 1;
        if (x >= size_)
            return false;
        if (!utf8_)
            return is_separator_space(utf16_[x]);
        const unsigned char b = utf8_[x];
        if (b < 0x80)
            return is_separator_space(b);
        if (b != 0xC2 && static_cast<unsigned char>(b - 0xE1) > 0xE3 - 0xE1)
            return false;
        return utf8_multibyte_whitespace_at(x, length);
    }
    // The end of the run of whitespace-class code points from x.
    std::size_t skip_whitespace(std::size_t x) const
    {
        std::size_t length = 0;
        while (whitespace_at(x, length))
            x += length;
        return x;
    }

    // The first syllable at or after `from`, or size(): by the syllable
    // kernel chosen for the process (kernels/kernels.h), or by the one of
    // `kernel`, one of available_kernels().
    std::size_t find_syllable(std::size_t from) const
    {
        return find_syllable(from, active_kernels());
    }
    std::size_t find_syllable(std::size_t from, Kernel kernel) const
    {
        return find_syllable(from, &kernel_table(kernel));
    }
    // The end of the run of syllables that `from` (a syllable or the end of
    // one) lies in.
    std::size_t find_non_syllable(std::size_t from) const { return find_non_syllable(from, size_); }
    // The same, reading no syllable that starts at or after `bound`: the
    // end of the run, or the end of the first syllable that starts before
    // `bound` and ends at or after it, whichever comes first.
    std::size_t find_non_syllable(std::size_t from, std::size_t bound) const
    {
        return find_non_syllable(from, bound, active_kernels());
    }
    std::size_t find_non_syllable(std::size_t from, Kernel kernel) const
    {
        return find_non_syllable(from, size_, &kernel_table(kernel));
    }
    // The number of syllables in the text.
    std::size_t count_syllables() const;

    // The syllables of [begin, end), a run of syllables, as UTF-16 codes:
    // the text itself for UTF-16, else decoded into `buffer`.
    std::u16string_view codes(std::size_t begin, std::size_t end,
                              std::vector<char16_t>& buffer) const;
    // The syllables of [begin, end), a run of syllables of a UTF-8 text,
    // decoded to UTF-16 codes at `out`, which has room for them.
    void decode_codes(std::size_t begin, std::size_t end, char16_t* out) const;

private:
    // The searches by `kernels`, or one code unit at a time where null.
    std::size_t find_syllable(std::size_t from, const KernelTable* kernels) const;
    std::size_t find_non_syllable(std::size_t from, std::size_t bound,
                                  const KernelTable* kernels) const;
    // x leads C2, E1, E2 or E3.
    bool utf8_multibyte_whitespace_at(std::size_t x, std::size_t& length) const;

    explicit EncodedText(std::u16string_view text)
        : utf16_(text.data())
        , size_(text.size())
    {
    }
    explicit EncodedText(std::string_view text)
        : utf8_(reinterpret_cast<const unsigned char*>(text.data()))
        , size_(text.size())
    {
    }

    const char16_t* utf16_ = nullptr;
    const unsigned char* utf8_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace quintara::hangul
