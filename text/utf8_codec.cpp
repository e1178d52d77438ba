// UTF-8 by the well-formed byte sequences of Unicode (table 3-7): the second
// byte's range depends on the first, later bytes are 80..BF.
#include "utf8_codec.h"

#include <cstdint>
#include <cstring>

namespace hangul {

// Converts between UTF-8 and UTF-16, both ways appending to `out` and keeping what it held. The
// decoder checks a whole sequence before appending any of it, so on failure `out` has gained
// exactly the text before the returned offset. The encoder cannot report failure and substitutes
// what UTF-8 cannot express.
std::optional<std::size_t> decode_utf8(std::string_view bytes, std::u16string& out)
{
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    // No sequence yields more code units than it has bytes, so n is enough.
    out.reserve(out.size() + n);
    std::size_t i = 0;
    while (i < n) {
        // Eight ASCII bytes at a time.
        if (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, s + i, sizeof word);
            if ((word & 0x8080808080808080ull) == 0) {
                for (std::size_t j = 0; j < 8; ++j)
                    out.push_back(static_cast<char16_t>(s[i + j]));
                i += 8;
                continue;
            }
        }
        const unsigned char lead = s[i];
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        std::size_t length;
        unsigned char second_low = 0x80;
        unsigned char second_high = 0xBF;
        char32_t code;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
            // After E0, a second byte below A0 would be an overlong form; after ED, one above 9F
            // would encode a surrogate.
            if (lead == 0xE0)
                second_low = 0xA0;
            else if (lead == 0xED)
                second_high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
            // Likewise F0 needs 90 or more to reach U+10000, and F4 at most 8F to stay within
            // U+10FFFF.
            if (lead == 0xF0)
                second_low = 0x90;
            else if (lead == 0xF4)
                second_high = 0x8F;
        } else {
            return i;
        }
        // This comes before any later byte is read, so a truncated sequence never reads past the
        // end.
        if (i + length > n)
            return i;
        if (s[i + 1] < second_low || s[i + 1] > second_high)
            return i;
        for (std::size_t j = 1; j < length; ++j) {
            if (j > 1 && (s[i + j] & 0xC0) != 0x80)
                return i;
            code = (code << 6) | (s[i + j] & 0x3F);
        }
        if (code < 0x10000) {
            out.push_back(static_cast<char16_t>(code));
        } else {
            // For example, F0 9F 98 80 decodes to 1F600, which leaves F600 here and gives D83D
            // DE00.
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        }
        i += length;
    }
    return std::nullopt;
}

void encode_utf8(std::u16string_view text, std::string& out)
{
    // Three bytes per code unit is the most needed: a surrogate pair takes four for its two units.
    out.reserve(out.size() + text.size() * 3);
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDFFF) {
            if (c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
                ++i;
            } else {
                // Only this unit is replaced; the one after it is examined on its own in the next
                // round.
                c = 0xFFFD;
            }
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            // For example, U+AC00 becomes EA B0 80.
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
}

} // namespace hangul
