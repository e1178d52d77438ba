// The UTF-8 front-end: the engine's kept spans as views of the input.
#include "append_views.h"
#include "hangul_repeat_scan.h"

#include <quintara/hangul_repeat_filter.h>

namespace quintara {

// Filters UTF-8 text into views of the input, valid only while its bytes are; the string form
// joins them into its own copy.
void collapse_korean_repeats_utf8(std::string_view text, int min_repeats,
                                  std::vector<std::string_view>& pieces)
{
    using namespace hangul;
    const AppendViews<char> append{.text = text, .pieces = pieces};
    const bool changed = filter_kept(EncodedText::utf8(text), min_repeats, append);
    // When nothing is cut, the whole text becomes the one piece; empty text adds none.
    if (!changed && !text.empty())
        pieces.push_back(text);
}

std::string remove_strong_korean_repeats_utf8(std::string_view text, int min_repeats)
{
    std::vector<std::string_view> pieces;
    collapse_korean_repeats_utf8(text, min_repeats, pieces);
    std::string out;
    // Unchanged text arrives here as one piece, so it needs no separate case.
    for (const std::string_view piece : pieces)
        out += piece;
    return out;
}

} // namespace quintara
