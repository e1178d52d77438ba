// The literal strategy. From the longest candidate unit down, occurrences
// are counted by the rule itself: pass over the whitespace after the last
// one (when the pass allows it), compare the unit's code units with what
// follows, and go on while they are equal. Code units equal to a unit's are
// that unit's syllables in either encoding, since every comparison starts
// on a code point's first unit.
//
// Bounds: the rest is at most LITERAL_REST_LIMIT syllables, and a count
// below the minimum stops at LITERAL_COUNT_LIMIT, so a start that finds no
// match costs a few hundred code-unit comparisons at most, besides passing
// over the whitespace after its stretch as the exact rule does. A count that has
// reached the minimum goes on unbounded: that is the match, and the scan
// goes on after it, so its length is paid once.
#include "literal_scan.h"

#include "encoded_views.h"
#include "vector_lanes.h"
#include "work_counts.h"

#include <bit>
#include <cstdint>

namespace quintara::hangul {

namespace {

// The `length` (1 or more) code units at `unit`, which lie in the text,
// equal those at `at`, a later offset, where the text may end first. A
// unit is a few code units long, which a loop compares in less time than a
// call to memcmp.
template <typename Unit>
inline bool same_units(const Unit* s, std::size_t n, std::size_t unit, std::size_t at,
                       std::size_t length)
{
    if (at + length > n)
        return false;
    if constexpr (sizeof(Unit) == 1 && std::endian::native == std::endian::little) {
        // UTF-8 bytes eight at a time, the last word in its first (low)
        // bytes only: a loop's exit after three to twelve bytes is guessed
        // wrong often. UTF-16 keeps the loop: a unit there is a third as
        // many code units, too few for words to pay (the filter benchmark's
        // transcript_korean_utf8 and transcript_korean show both).
        if (at + length + 8 <= n) {
            std::size_t i = 0;
            const auto word_at = [s](std::size_t x) { return lanes::load<std::uint64_t>(s + x); };
            for (; length - i > 8; i += 8) {
                if (word_at(unit + i) != word_at(at + i))
                    return false;
            }
            return (word_at(unit + i) ^ word_at(at + i)) << (64 - 8 * (length - i)) == 0;
        }
    }
    for (std::size_t i = 0; i < length; ++i) {
        if (s[unit + i] != s[at + i])
            return false;
    }
    return true;
}

template <typename View>
std::optional<LiteralAnswer> literal_answer_in(const View& text, std::size_t p,
                                               const PassRules& rules)
{
    constexpr std::size_t width = View::width;
    // Vector flags in UTF-8 may stand on a byte that only looks like a
    // syllable's lead.
    if (!text.syllable_at(p))
        return LiteralAnswer{{}, p, 0, false};
    std::size_t rest = 1;
    while (text.syllable_at(p + rest * width)) {
        if (++rest > LITERAL_REST_LIMIT) {
            count_work(WorkStage::literal, rest);
            return std::nullopt;
        }
    }
    LiteralAnswer literal{{}, p + rest * width, rest, false};
    // Code units read, for the counted build.
    std::uint64_t read = rest;
    // Below the whole rest, a unit's second occurrence must fit in the rest
    // back to back: units longer than half of it cannot count two.
    for (std::size_t k = rest; k >= rules.shortest_unit && k > 0;
         k = k == rest ? rest / 2 : k - 1) {
        const std::size_t length = k * width;
        std::uint64_t count = 1;
        std::size_t e = p + length;
        for (;;) {
            // Before the stretch's end a syllable follows, never whitespace:
            // the look for it is left out there, which is most units below
            // the whole rest.
            const std::size_t w =
                rules.whitespace_between && e >= literal.stretch_end ? text.skip_whitespace(e) : e;
            read += 1 + (w - e) + length;
            if (!same_units(text.s, text.n, p, w, length))
                break;
            e = w + length;
            if (++count >= LITERAL_COUNT_LIMIT && count < rules.min_count) {
                count_work(WorkStage::literal, read);
                return std::nullopt;
            }
        }
        if (count >= rules.min_count) {
            literal.answer = {.unit = k, .end = e};
            literal.repeated = true;
            count_work(WorkStage::literal, read);
            return literal;
        }
        literal.repeated = literal.repeated || count >= 2;
    }
    count_work(WorkStage::literal, read);
    return literal;
}

} // namespace

std::optional<LiteralAnswer> literal_answer(const EncodedText& text, std::size_t p,
                                            const PassRules& rules)
{
    if (text.is_utf8())
        return literal_answer_in(Utf8View(text), p, rules);
    return literal_answer_in(Utf16View(text), p, rules);
}

} // namespace quintara::hangul
