// The cut points of quintara-clean's chunks, found from the end of a buffer
// backwards: in transcripts and Latin text one is a few bytes away.
#include "clean_chunk_cut.h"

#include <quintara/hangul_repeat_filter.h>

namespace quintara::clean {

bool is_cut_point(char32_t c)
{
    return !is_hangul_syllable(c) && !is_repeat_whitespace(c);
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

std::size_t known_uncut_after(std::size_t window)
{
    return window > 3 ? window - 3 : 0;
}

std::size_t chunk_end(std::string_view text, std::size_t chunk_bytes)
{
    std::size_t searched = 0;
    for (std::size_t window = chunk_bytes; window < text.size(); window *= 2) {
        if (const std::size_t cut = last_cut(text.substr(0, window), searched); cut != 0)
            return cut;
        searched = known_uncut_after(window);
    }
    return text.size();
}

} // namespace quintara::clean
