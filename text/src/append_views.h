// The kept spans as views of the text, for the front-ends that give the
// result as pieces of their input (UTF-8 and UTF-16).
#pragma once

#include "kept_spans.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

namespace quintara::hangul {

// Appends each kept span of `text` to `pieces`. Told that many spans follow,
// it makes room for them at once: a long stretch with a match every few
// syllables hands on about one span per match at its end, and doubling there
// would hold up to three times their size.
template <typename Char> struct AppendViews {
    std::basic_string_view<Char> text;
    std::vector<std::basic_string_view<Char>>& pieces;

    void operator()(TextSpan span) const
    {
        // The scan's spans lie in the text: no bounds to check.
        pieces.emplace_back(text.data() + span.begin, span.end - span.begin);
    }
    void operator()(SpanCount count) const
    {
        const std::size_t needed = pieces.size() + count.most;
        if (needed > pieces.capacity())
            pieces.reserve(std::max(needed, 2 * pieces.capacity()));
    }
};

} // namespace quintara::hangul
