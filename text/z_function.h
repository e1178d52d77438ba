// The Z-function: for each position of a string, the length of the longest
// common prefix of the string and its suffix there. The runs finder and the
// runs strategy both measure extensions with it over texts joined by
// SEPARATOR, a code unit that occurs in no syllable stretch.
#pragma once

#include <algorithm>
#include <cstddef>

namespace hangul {

constexpr char16_t SEPARATOR = 0;

// z[i] = longest common prefix of x[i..len) and x, for 1 <= i < limit;
// z[0] = len.
template <typename Length>
void z_function(const char16_t* x, std::size_t len, std::size_t limit, Length* z)
{
    z[0] = static_cast<Length>(len);
    std::size_t box_begin = 0;
    std::size_t box_end = 0;
    for (std::size_t i = 1; i < limit; ++i) {
        std::size_t zi = 0;
        if (i < box_end)
            zi = std::min<std::size_t>(box_end - i, z[i - box_begin]);
        while (i + zi < len && x[zi] == x[i + zi])
            ++zi;
        z[i] = static_cast<Length>(zi);
        if (i + zi > box_end) {
            box_begin = i;
            box_end = i + zi;
        }
    }
}

} // namespace hangul
