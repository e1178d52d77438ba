// The encoding front-end: the parts of EncodedText that are not inline.
// The searches for syllables run the syllable kernel
// (kernels/syllable_kernel.h) where there is one, else look one code unit
// at a time.
#include "encoded_text.h"

#include "hangul_classes.h"

#include <algorithm>
#include <cstdint>

namespace quintara::hangul {

bool EncodedText::utf8_multibyte_whitespace_at(std::size_t x, std::size_t& length) const
{
    const unsigned char b = utf8_[x];
    // The second byte is read only if it lies in the text. `length` is set before the answer is
    // known, so it means something only when the result is true.
    if (b == 0xC2 && x + 2 <= size_) {
        length = 2;
        return utf8_[x + 1] == 0x85 || utf8_[x + 1] == 0xA0;
    }
    if (b >= 0xE1 && b <= 0xE3 && x + 3 <= size_) {
        length = 3;
        // E3 80 80 decodes to 0x3000, so the class test is the same one UTF-16 units get.
        return is_separator_space(utf8_three_byte_code(utf8_ + x));
    }
    return false;
}

std::size_t EncodedText::find_syllable(std::size_t from, const KernelTable* kernels) const
{
    if (kernels != nullptr) {
        return utf8_ ? kernels->find_syllable_utf8(utf8_, size_, from)
                     : kernels->find_syllable_utf16(utf16_, size_, from);
    }
    // In UTF-8 this steps byte by byte; trail bytes fail the lead test, so no match starts inside
    // a code point.
    while (from < size_ && !syllable_at(from))
        ++from;
    return from;
}

std::size_t EncodedText::find_non_syllable(std::size_t from, std::size_t bound,
                                           const KernelTable* kernels) const
{
    // `bound` limits where a syllable starts, not where it ends: from 0 with bound 4, two
    // syllables give 6. `kernels` is not used here.
    if (utf8_) {
        while (from < bound && utf8_syllable_at(utf8_, size_, from))
            from += 3;
        return from;
    }
    const std::size_t n = std::min(bound, size_);
    // Most stretches are a few syllables long: look at those unit by unit.
    for (const std::size_t stop = from + 8; from < n && from < stop; ++from)
        if (!is_syllable(utf16_[from]))
            return from;
    if (kernels != nullptr)
        return kernels->find_non_syllable_utf16(utf16_, n, from);
    while (from < n && is_syllable(utf16_[from]))
        ++from;
    return from;
}

std::size_t EncodedText::count_syllables() const
{
    std::size_t count = 0;
    // Both searches stop on syllable edges, so the division is exact and each turn moves forward.
    for (std::size_t i = find_syllable(0); i < size_;) {
        const std::size_t end = find_non_syllable(i);
        count += (end - i) / syllable_width();
        i = find_syllable(end);
    }
    return count;
}

std::u16string_view EncodedText::codes(std::size_t begin, std::size_t end,
                                       std::vector<char16_t>& buffer) const
{
    if (!utf8_)
        return {utf16_ + begin, end - begin};
    // The view points into `buffer` and holds until that is next resized or destroyed.
    buffer.resize((end - begin) / 3);
    decode_codes(begin, end, buffer.data());
    return {buffer.data(), buffer.size()};
}

void EncodedText::decode_codes(std::size_t begin, std::size_t end, char16_t* out) const
{
    // `end - begin` must be a multiple of 3, or one code more than `codes` made room for is
    // written.
    for (std::size_t x = begin; x < end; x += 3)
        *out++ = utf8_three_byte_code(utf8_ + x);
}

} // namespace quintara::hangul
