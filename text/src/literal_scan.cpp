// The literal strategy. From the longest candidate unit down, occurrences
// are counted by the rule itself: pass over the whitespace after the last
// one (when the pass allows it), compare the unit's code units with what
// follows, and go on while they are equal. Code units equal to a unit's are
// that unit's syllables in either encoding, since every comparison starts
// on a code point's first unit.
//
// Three things spare it work without changing a count. A unit shorter than
// the rest is tried only where the syllable its length after p is the first
// again: its second occurrence can only follow it back to back. Where the
// text repeats the last occurrence and the whitespace before it code unit
// for code unit, each repeat is one more occurrence after the same
// whitespace, since the whitespace before a syllable ends there: those
// repeats are compared eight bytes at a time. And the whitespace after a
// word is looked at from its first code unit, which most often cannot start
// whitespace at all.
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

// How many code units from `at` on equal those `period` before them, up to
// `most` and the text's end, compared a word at a time.
template <typename Unit>
inline std::size_t repeated_units(const Unit* s, std::size_t n, std::size_t at, std::size_t period,
                                  std::size_t most)
{
    const std::size_t end = n - at > most ? at + most : n;
    std::size_t x = at;
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::size_t per_word = sizeof(std::uint64_t) / sizeof(Unit);
        for (; x + per_word <= end; x += per_word) {
            const std::uint64_t differ =
                lanes::load<std::uint64_t>(s + x) ^ lanes::load<std::uint64_t>(s + x - period);
            if (differ != 0)
                return x - at +
                       static_cast<std::size_t>(std::countr_zero(differ)) / (8 * sizeof(Unit));
        }
    }
    while (x < end && s[x] == s[x - period])
        ++x;
    return x - at;
}

// Where the whitespace from x ends. After a word a syllable follows at once
// or after one space, nearly always, and those two cases are told by two
// code units: in UTF-8 a byte from E4 on leads no whitespace code point, in
// UTF-16 no code unit above U+3000 is whitespace. UTF-16 looks at them only
// after the first occurrence (`after_word`): between later ones the
// whitespace is one the text repeats, or one that varies, where the look
// costs more than it spares. Beyond that ASCII whitespace is judged by the
// ASCII class, and only other code points are decoded.
template <bool after_word, typename View>
[[gnu::always_inline]] inline std::size_t whitespace_end(const View& text, std::size_t x)
{
    constexpr unsigned none_from = View::width == 3 ? 0xE4 : 0x3001;
    if (View::width == 3 || after_word) {
        if (x + 1 < text.n) {
            if (text.s[x] >= none_from)
                return x;
            if (text.s[x] == 0x20 && text.s[x + 1] >= none_from)
                return x + 1;
        }
    }
    if constexpr (View::width == 3) {
        while (x < text.n) {
            const unsigned char b = text.s[x];
            if (b >= none_from)
                break;
            if (b < 0x80) {
                if (!is_ascii_separator_space(b))
                    break;
                ++x;
                continue;
            }
            std::size_t length = 0;
            if (!text.text.whitespace_at(x, length))
                break;
            x += length;
        }
        return x;
    } else {
        for (; x < text.n; ++x) {
            const char16_t c = text.s[x];
            if (c < 0x80 ? !is_ascii_separator_space(static_cast<unsigned char>(c))
                         : !is_separator_space(c))
                break;
        }
        return x;
    }
}

template <typename View>
std::optional<LiteralAnswer> literal_answer_in(const View& text, std::size_t p,
                                               const PassRules& rules)
{
    constexpr std::size_t width = View::width;
    // Vector flags in UTF-8 may stand on a byte that only looks like a
    // syllable's lead.
    const std::uint32_t first = text.key_at(p);
    if (!View::is_syllable_key(first))
        return LiteralAnswer{{}, p, 0, false};
    std::size_t rest = 1;
    // Each step reads one key, which ends the walk when it is no syllable;
    // where the text goes on past the longest rest, with no bound to check.
    const auto walk = [&](auto key_at) {
        for (;;) {
            const std::uint32_t key = key_at(p + rest * width);
            if (!View::is_syllable_key(key))
                return true;
            if (++rest > LITERAL_REST_LIMIT)
                return false;
        }
    };
    const bool ended = p + LITERAL_REST_LIMIT * width + View::key_read <= text.n
                           ? walk([&](std::size_t x) { return text.key_in(x); })
                           : walk([&](std::size_t x) { return text.key_at(x); });
    if (!ended) {
        count_work(WorkStage::literal, rest);
        return std::nullopt;
    }
    LiteralAnswer literal{{}, p + rest * width, rest, false};
    // Code units read, for the counted build.
    std::uint64_t read = rest;
    // The unit of k syllables counted from p; true when it reaches the
    // minimum, which is the answer.
    const auto counts_enough = [&](std::size_t k) {
        const std::size_t length = k * width;
        std::uint64_t count = 1;
        std::size_t e = p + length;
        // While the text repeats the last occurrence and the whitespace
        // before it exactly, each repeat is one more occurrence after the
        // same whitespace, by the rule itself: those are compared a word at
        // a time. Once that finds no whole repeat, as where the whitespace
        // changes between occurrences, the count goes on one occurrence at
        // a time.
        // Whether the last occurrence was followed by one more.
        bool more = true;
        while (more) {
            // Before the stretch's end a syllable follows, never whitespace:
            // the look for it is left out there.
            const std::size_t w = rules.whitespace_between && e >= literal.stretch_end
                                      ? whitespace_end<true>(text, e)
                                      : e;
            read += 1 + (w - e) + length;
            more = same_units(text.s, text.n, p, w, length);
            if (!more)
                break;
            const std::size_t period = w + length - e;
            e = w + length;
            ++count;
            const std::size_t most = rules.min_count > LITERAL_COUNT_LIMIT
                                         ? (LITERAL_COUNT_LIMIT - count) * period
                                         : SIZE_MAX;
            const std::size_t repeated = repeated_units(text.s, text.n, e, period, most);
            read += repeated + 1;
            count += repeated / period;
            e += repeated - repeated % period;
            if (count >= LITERAL_COUNT_LIMIT && count < rules.min_count)
                return std::optional<bool>{};
            if (repeated < period)
                break;
        }
        for (; more;) {
            const std::size_t w = rules.whitespace_between && e >= literal.stretch_end
                                      ? whitespace_end<false>(text, e)
                                      : e;
            read += 1 + (w - e) + length;
            if (!same_units(text.s, text.n, p, w, length))
                break;
            e = w + length;
            if (++count >= LITERAL_COUNT_LIMIT && count < rules.min_count)
                return std::optional<bool>{};
        }
        if (count >= rules.min_count) {
            literal.answer = {.unit = k, .end = e};
            literal.repeated = true;
            return std::optional<bool>{true};
        }
        literal.repeated = literal.repeated || count >= 2;
        return std::optional<bool>{false};
    };
    // The whole rest first, then the units that fit twice in it, from the
    // longest. A unit shorter than the rest counts a second occurrence only
    // back to back, so only where the syllable its length after p is the
    // first again: the others count one and are passed over.
    const std::size_t shortest = rules.shortest_unit > 0 ? rules.shortest_unit : 1;
    for (std::size_t k = rest; k >= shortest; k = k == rest ? rest / 2 : k - 1) {
        if (k != rest && text.key_at(p + k * width) != first)
            continue;
        const std::optional<bool> enough = counts_enough(k);
        if (!enough) {
            count_work(WorkStage::literal, read);
            return std::nullopt;
        }
        if (*enough)
            break;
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
