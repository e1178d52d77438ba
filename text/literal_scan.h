// The literal strategy: the pass's counting rule applied as it is written,
// on the text itself, at a position whose rest of the stretch is short. It
// needs no window of stretches, no decoded syllables and no facts worked out
// ahead, which is what a start costs the other strategies; it gives up where
// counting by hand could grow costly.
//
// From the longest candidate unit down, occurrences are counted by the rule
// itself: pass over the whitespace after the last one (when the pass allows
// it), compare the unit's code units with what follows, and go on while
// they are equal. Code units equal to a unit's are that unit's syllables in
// either encoding, since every comparison starts on a code point's first
// unit.
//
// Bounds: the rest is at most LITERAL_REST_LIMIT syllables, and a count
// below the minimum stops at LITERAL_COUNT_LIMIT, so a start that finds no
// match costs a few hundred code-unit comparisons at most, besides passing
// over the whitespace after its stretch as the exact rule does. A count that
// has reached the minimum goes on unbounded: that is the match, and the
// scan goes on after it, so its length is paid once.
//
// It is defined here, in the header, so that the scan's loop inlines it: on
// 2,000,000 code units of transcript-like Korean the filter took 2.30 ms so
// and 2.33 ms through a call, 4.79 and 4.95 ms in UTF-8, best of 1,200 calls
// interleaved in one process here.
#pragma once

#include "encoded_text.h"
#include "encoded_views.h"
#include "hangul_repeat_rules.h"
#include "stretch_answer.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace hangul {

struct LiteralAnswer {
    Answer answer;
    // The end of p's stretch, and the syllables from p to there.
    std::size_t stretch_end;
    std::size_t rest;
    // Some unit counted two occurrences or more: the exact candidate rule
    // holds at p (the converse need not hold).
    bool repeated;
};

inline constexpr std::size_t LITERAL_REST_LIMIT = 16;
inline constexpr std::uint64_t LITERAL_COUNT_LIMIT = 8;

namespace literal_detail {

// The `length` code units at `unit` equal those at `at`, which lie in the
// text. A unit is a few code units long, which a loop compares in less
// time than a call to memcmp.
template <typename Unit>
inline bool same_units(const Unit* s, std::size_t n, std::size_t unit, std::size_t at,
                       std::size_t length)
{
    if (at + length > n)
        return false;
    for (std::size_t i = 0; i < length; ++i) {
        if (s[unit + i] != s[at + i])
            return false;
    }
    return true;
}

template <typename View>
inline std::optional<LiteralAnswer> answer_in(const View& text, std::size_t p,
                                              const PassRules& rules)
{
    constexpr std::size_t width = View::width;
    // Vector flags in UTF-8 may stand on a byte that only looks like a
    // syllable's lead.
    if (!text.syllable_at(p))
        return LiteralAnswer{{}, p, 0, false};
    std::size_t rest = 1;
    while (text.syllable_at(p + rest * width)) {
        if (++rest > LITERAL_REST_LIMIT)
            return std::nullopt;
    }
    LiteralAnswer literal{{}, p + rest * width, rest, false};
    // Below the whole rest, a unit's second occurrence must fit in the rest
    // back to back: units longer than half of it cannot count two.
    for (std::size_t k = rest; k >= rules.shortest_unit && k > 0;
         k = k == rest ? rest / 2 : k - 1) {
        const std::size_t length = k * width;
        std::uint64_t count = 1;
        std::size_t e = p + length;
        for (;;) {
            const std::size_t w = rules.whitespace_between ? text.skip_whitespace(e) : e;
            if (!same_units(text.s, text.n, p, w, length))
                break;
            e = w + length;
            if (++count >= LITERAL_COUNT_LIMIT && count < rules.min_count)
                return std::nullopt;
        }
        if (count >= rules.min_count) {
            literal.answer = {k, e};
            literal.repeated = true;
            return literal;
        }
        literal.repeated = literal.repeated || count >= 2;
    }
    return literal;
}

} // namespace literal_detail

// The answer at p by `rules` (no match where p is not a syllable); nothing
// when the rest of the stretch from p is longer than LITERAL_REST_LIMIT
// syllables, or when some unit counts LITERAL_COUNT_LIMIT occurrences and
// still needs more.
inline std::optional<LiteralAnswer> literal_answer(const EncodedText& text, std::size_t p,
                                                   const PassRules& rules)
{
    if (text.is_utf8())
        return literal_detail::answer_in(Utf8View(text), p, rules);
    return literal_detail::answer_in(Utf16View(text), p, rules);
}

} // namespace hangul
