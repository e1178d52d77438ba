// The literal strategy: the pass's counting rule applied as it is written,
// on the text itself, at a position whose rest of the stretch is short. It
// needs no window of stretches, no decoded syllables and no facts worked out
// ahead, which is what a start costs the other strategies; it gives up where
// counting by hand could grow costly.
#pragma once

#include "encoded_text.h"
#include "hangul_repeat_rules.h"
#include "stretch_answer.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace quintara::hangul {

struct LiteralAnswer {
    Answer answer;
    // The end of p's stretch, and the syllables from p to there.
    std::size_t stretch_end;
    std::size_t rest;
    // Some unit counted two occurrences or more: the exact candidate rule
    // holds at p (the converse need not hold).
    bool repeated;
};

// The answer at p by `rules` (no match where p is not a syllable); nothing
// when the rest of the stretch from p is longer than LITERAL_REST_LIMIT
// syllables, or when some unit counts LITERAL_COUNT_LIMIT occurrences and
// still needs more.
std::optional<LiteralAnswer> literal_answer(const EncodedText& text, std::size_t p,
                                            const PassRules& rules);

inline constexpr std::size_t LITERAL_REST_LIMIT = 16;
inline constexpr std::uint64_t LITERAL_COUNT_LIMIT = 8;

} // namespace quintara::hangul
