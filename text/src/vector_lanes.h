// Unaligned loads of a word or vector from text of any alignment, for code
// outside the kernels (kernels/) that reads several code units at once.
#pragma once

#include <cstring>

namespace quintara::hangul::lanes {

template <typename Word, typename Unit> inline Word load(const Unit* at)
{
    Word w;
    std::memcpy(&w, at, sizeof w);
    return w;
}

} // namespace quintara::hangul::lanes
