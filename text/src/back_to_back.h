// A quick look at whether a stretch may hold a back-to-back repeat, before a
// scan is set up for it: the second pass meets mostly short stretches with
// nothing of the kind.
#pragma once

#include "encoded_text.h"
#include "encoded_views.h"

#include <cstddef>
#include <string_view>

namespace quintara::hangul {

// Whether a stretch of `length` syllables, syllable i being code(i), may hold
// a back-to-back repeat of a unit of `shortest` syllables or more: some
// syllable equals the one d after it, d >= shortest, with both occurrences
// inside (2d fitting in what is left). Stretches longer than sixteen
// syllables are taken to, unlooked at.
template <typename Code>
[[gnu::always_inline]] inline bool may_repeat_back_to_back(std::size_t length, std::size_t shortest,
                                                           Code code)
{
    constexpr std::size_t LOOKED_AT = 16;
    if (length > LOOKED_AT)
        return true;
    for (std::size_t q = 0; q + 2 * shortest <= length; ++q) {
        for (std::size_t d = shortest; q + 2 * d <= length; ++d) {
            if (code(q) == code(q + d))
                return true;
        }
    }
    return false;
}

inline bool may_repeat_back_to_back(std::u16string_view codes, std::size_t shortest)
{
    return may_repeat_back_to_back(codes.size(), shortest, [&](std::size_t i) { return codes[i]; });
}

// The `length` syllables of the text from `begin` on, read in place, each
// compared by its code units as one number rather than decoded.
inline bool may_repeat_back_to_back(const EncodedText& text, std::size_t begin, std::size_t length,
                                    std::size_t shortest)
{
    if (text.is_utf8()) {
        const Utf8View view(text);
        return may_repeat_back_to_back(length, shortest, [&](std::size_t i) {
            return view.key_at(begin + i * Utf8View::width);
        });
    }
    const Utf16View view(text);
    return may_repeat_back_to_back(length, shortest,
                                   [&](std::size_t i) { return view.s[begin + i]; });
}

} // namespace quintara::hangul
