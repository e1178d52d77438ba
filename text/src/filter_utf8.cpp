// The UTF-8 front-end: the engine's kept spans as views of the input.
#include "hangul_repeat_scan.h"

#include <algorithm>
#include <quintara/hangul_repeat_filter.h>

namespace quintara {

namespace {

// The kept spans as views of the text, appended to `pieces`. Told that many
// spans follow, it makes room for them at once: a long stretch with a match
// every few syllables hands on about one span per match at its end, and
// doubling there would hold up to three times their size.
struct AppendViews {
    std::string_view text;
    std::vector<std::string_view>& pieces;

    void operator()(hangul::TextSpan span) const
    {
        pieces.push_back(text.substr(span.begin, span.end - span.begin));
    }
    void operator()(hangul::SpanCount count) const
    {
        const std::size_t needed = pieces.size() + count.most;
        if (needed > pieces.capacity())
            pieces.reserve(std::max(needed, 2 * pieces.capacity()));
    }
};

} // namespace

void collapse_korean_repeats_utf8(std::string_view text, int min_repeats,
                                  std::vector<std::string_view>& pieces)
{
    using namespace hangul;
    const AppendViews append{.text = text, .pieces = pieces};
    const bool changed = filter_kept(EncodedText::utf8(text), min_repeats, append);
    if (!changed && !text.empty())
        pieces.push_back(text);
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

} // namespace quintara
