// The UTF-16 front-end: the engine's kept spans joined into one string, or
// given as views of the input.
#include "append_views.h"
#include "hangul_repeat_scan.h"

#include <quintara/hangul_repeat_filter.h>

namespace quintara {

bool collapse_korean_repeats(std::u16string_view text, int min_repeats, std::u16string& out)
{
    using namespace hangul;
    return filter_kept(EncodedText::utf16(text), min_repeats, [&](TextSpan span) {
        // The result is shorter than the text, and a string that grew
        // piece by piece would be copied each time its room ran out.
        if (span.begin == 0) {
            out.clear();
            out.reserve(text.size());
        }
        out.append(text.data() + span.begin, span.end - span.begin);
    });
}

void collapse_korean_repeats(std::u16string_view text, int min_repeats,
                             std::vector<std::u16string_view>& pieces)
{
    using namespace hangul;
    const AppendViews<char16_t> append{.text = text, .pieces = pieces};
    const bool changed = filter_kept(EncodedText::utf16(text), min_repeats, append);
    if (!changed && !text.empty())
        pieces.push_back(text);
}

std::u16string remove_strong_korean_repeats(std::u16string_view text, int min_repeats)
{
    std::u16string out;
    if (!collapse_korean_repeats(text, min_repeats, out))
        out.assign(text);
    return out;
}

} // namespace quintara
