// Syllable stretches: a block-wise scan that tests 32 code units at a time
// with portable vector arithmetic, then finishes unit by unit.
#include "syllable_stretches.h"

#include "hangul_classes.h"

#include <cstdint>
#include <cstring>

namespace hangul {

namespace {

using Units = std::uint16_t __attribute__((vector_size(16)));
using Mask = std::int16_t __attribute__((vector_size(16)));

constexpr std::size_t BLOCK = 32;

// A mask whose lanes are set where the code unit is a syllable.
inline Mask syllable_lanes(const char16_t* at)
{
    Units units;
    std::memcpy(&units, at, sizeof units);
    const Units offset = units - static_cast<std::uint16_t>(SYLLABLE_FIRST);
    return offset <= static_cast<std::uint16_t>(SYLLABLE_LAST - SYLLABLE_FIRST);
}

inline bool any_lane(Mask mask)
{
    std::uint64_t halves[2];
    std::memcpy(halves, &mask, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

inline bool all_lanes(Mask mask)
{
    std::uint64_t halves[2];
    std::memcpy(halves, &mask, sizeof halves);
    return (halves[0] & halves[1]) == ~std::uint64_t{0};
}

} // namespace

std::size_t find_syllable(std::u16string_view text, std::size_t from)
{
    const char16_t* s = text.data();
    const std::size_t n = text.size();
    std::size_t i = from;
    while (i + BLOCK <= n) {
        const Mask m = syllable_lanes(s + i) | syllable_lanes(s + i + 8) |
                       syllable_lanes(s + i + 16) | syllable_lanes(s + i + 24);
        if (any_lane(m))
            break;
        i += BLOCK;
    }
    while (i < n && !is_syllable(s[i]))
        ++i;
    return i;
}

std::size_t find_non_syllable(std::u16string_view text, std::size_t from)
{
    const char16_t* s = text.data();
    const std::size_t n = text.size();
    std::size_t i = from;
    // Most stretches are a few syllables long: look at those unit by unit.
    for (std::size_t stop = i + 8; i < n && i < stop; ++i)
        if (!is_syllable(s[i]))
            return i;
    while (i + BLOCK <= n) {
        const Mask m = syllable_lanes(s + i) & syllable_lanes(s + i + 8) &
                       syllable_lanes(s + i + 16) & syllable_lanes(s + i + 24);
        if (!all_lanes(m))
            break;
        i += BLOCK;
    }
    while (i < n && is_syllable(s[i]))
        ++i;
    return i;
}

std::size_t count_syllables(std::u16string_view text)
{
    std::size_t count = 0;
    for (std::size_t i = find_syllable(text, 0); i < text.size();) {
        const std::size_t end = find_non_syllable(text, i);
        count += end - i;
        i = find_syllable(text, end);
    }
    return count;
}

bool StretchWindow::discover()
{
    const std::size_t n = text_.size();
    const std::size_t begin = find_syllable(text_, scanned_);
    if (begin >= n) {
        scanned_ = n;
        return false;
    }
    const std::size_t end = find_non_syllable(text_, begin);
    std::size_t after = end;
    while (after < n && is_separator_space(text_[after]))
        ++after;
    const bool linked = after > end && after < n && is_syllable(text_[after]);
    window_.push_back({begin, end, linked});
    scanned_ = after;
    return true;
}

} // namespace hangul
