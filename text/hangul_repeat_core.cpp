// The filter as the first pass followed by the second on its result.
#include "hangul_repeat_core.h"

#include "hangul_repeat_passes.h"

#include <algorithm>
#include <cstdint>

namespace hangul {

bool collapse_korean_repeats(std::u16string_view text, int min_repeats, std::u16string& out)
{
    const std::uint64_t min_count = static_cast<std::uint64_t>(std::max(min_repeats, 1)) + 1;
    std::u16string first;
    PassMemo memo;
    const bool spaced = collapse_spaced_repeats(text, min_count, first, {}, &memo);
    if (collapse_adjacent_repeats(spaced ? std::u16string_view(first) : text, out, {}, &memo))
        return true;
    if (!spaced)
        return false;
    out = std::move(first);
    return true;
}

std::u16string remove_strong_korean_repeats(std::u16string_view text, int min_repeats)
{
    std::u16string out;
    if (!collapse_korean_repeats(text, min_repeats, out))
        out.assign(text);
    return out;
}

} // namespace hangul
