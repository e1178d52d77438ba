// Interim UTF-8 front-end: transcodes through the UTF-16 engine. To be
// replaced by one that hands stretches to the engine directly.
#include "hangul_repeat_utf8.h"

#include "hangul_repeat_core.h"
#include "utf8_codec.h"

namespace hangul {

void collapse_korean_repeats_utf8(std::string_view text, int min_repeats,
                                  std::vector<std::string_view>& pieces)
{
    thread_local std::string result;
    std::u16string units;
    decode_utf8(text, units);
    std::u16string filtered;
    if (!collapse_korean_repeats(units, min_repeats, filtered)) {
        if (!text.empty())
            pieces.push_back(text);
        return;
    }
    result.clear();
    encode_utf8(filtered, result);
    pieces.push_back(result);
}

std::string remove_strong_korean_repeats_utf8(std::string_view text, int min_repeats)
{
    std::vector<std::string_view> pieces;
    collapse_korean_repeats_utf8(text, min_repeats, pieces);
    std::string out;
    for (const std::string_view piece : pieces)
        out += piece;
    return out;
}

} // namespace hangul
