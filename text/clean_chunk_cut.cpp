// The cut points of quintara-clean's chunks, found from the end of a buffer
// backwards: in transcripts and Latin text one is a few bytes away.
#include "clean_chunk_cut.h"

namespace clean {

bool is_cut_point(char32_t c)
{
    if (c >= 0xAC00 && c <= 0xD7AF)
        return false;
    // U+0009 to U+000D, U+001C to U+0020, U+0085, U+00A0, U+1680, U+2000 to
    // U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
    if (c <= 0x20)
        return !((c >= 0x09 && c <= 0x0D) || c >= 0x1C);
    switch (c) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return false;
    default:
        return !(c >= 0x2000 && c <= 0x200A);
    }
}

std::size_t last_cut(std::string_view bytes, std::size_t known_uncut)
{
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    for (std::size_t i = n; i > known_uncut;) {
        --i;
        const unsigned char lead = s[i];
        if (lead < 0x80) {
            if (is_cut_point(lead))
                return i + 1;
            continue;
        }
        if ((lead & 0xC0) == 0x80)
            continue;
        // A lead byte of valid UTF-8: C2..DF, E0..EF or F0..F4.
        const std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (i + length > n)
            continue;
        char32_t c = lead & (0x7F >> length);
        for (std::size_t j = 1; j < length; ++j)
            c = (c << 6) | (s[i + j] & 0x3F);
        if (is_cut_point(c))
            return i + length;
    }
    return 0;
}

} // namespace clean
