// The UTF-16 front-end: the engine's kept spans joined into one string.
#include "hangul_repeat_core.h"

#include "hangul_repeat_scan.h"

namespace hangul {

bool collapse_korean_repeats(std::u16string_view text, int min_repeats, std::u16string& out)
{
    FilterCuts cuts;
    if (!filter_cuts(EncodedText::utf16(text), min_repeats, cuts))
        return false;
    // The kept spans are walked twice: this walk sums their lengths so that the appends below fit
    // in one reservation.
    std::size_t length = 0;
    for_each_kept(text.size(), cuts, [&](TextSpan span) { length += span.end - span.begin; });
    // From here on `out` is overwritten while `text` is still to be read, so `text` must not view
    // the storage of `out`.
    out.clear();
    out.reserve(length);
    for_each_kept(text.size(), cuts, [&](TextSpan span) {
        out.append(text.data() + span.begin, span.end - span.begin);
    });
    return true;
}

std::u16string remove_strong_korean_repeats(std::u16string_view text, int min_repeats)
{
    std::u16string out;
    // On false `out` is still empty, so the unchanged text has to be copied in.
    if (!collapse_korean_repeats(text, min_repeats, out))
        out.assign(text);
    return out;
}

} // namespace hangul
