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

namespace hangul {

// The answer at syllable p of the text by `rules`, with `end` set to the end
// of p's stretch; nothing when the rest of the stretch from p is longer than
// LITERAL_REST_LIMIT syllables, or when some unit counts LITERAL_COUNT_LIMIT
// occurrences and still needs more.
std::optional<Answer> literal_answer(const EncodedText& text, std::size_t p,
                                     const PassRules& rules, std::size_t& end);

inline constexpr std::size_t LITERAL_REST_LIMIT = 16;
inline constexpr std::uint64_t LITERAL_COUNT_LIMIT = 8;

} // namespace hangul
