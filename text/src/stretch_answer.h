// What both strategies of the scan share: the stretch they are asked about,
// the facts each of them works out at a position, and the rule that turns
// those facts into the answer: which unit wins at this position, and where
// its match ends.
#pragma once

#include "hangul_repeat_rules.h"

#include <cstddef>
#include <string_view>

namespace quintara::hangul {

class SpacedChains;

// One stretch as the scan sees it. Offsets are the scan's own: text offsets,
// or indices into a stretch that the second pass assembles from pieces of
// the text.
struct StretchContext {
    // The stretch's syllables; syllable i is at offset begin + width * i.
    std::u16string_view codes;
    std::size_t begin;
    std::size_t width;
    // The next stretch, when whitespace may stand between occurrences and
    // only whitespace separates the two; else empty. It is stretch 1 of
    // `chains`, whose stretches from 2 on follow it.
    std::u16string_view next_codes;
    std::size_t next_begin;
    bool next_linked;
    SpacedChains* chains;
    PassRules rules;

    std::size_t offset(std::size_t i) const { return begin + width * i; }
    bool has_next() const { return !next_codes.empty(); }
};

// The longest unit whose back-to-back count inside the stretch reaches the
// minimum, and the end of the region of that period from the position
// (unit 0: none).
struct InStretch {
    std::size_t unit = 0;
    std::size_t region_end = 0;
};

// The rest of the stretch from the position, [x, L), is root^count with
// root primitive.
struct Root {
    std::size_t length;
    std::size_t count;
};

struct PositionFacts {
    InStretch best;
    Root root;
    // Leading copies of the root at the start of the next stretch (0 when
    // there is none, or it starts otherwise).
    std::size_t lead;
};

// Unit 0: no match starts here. Otherwise the unit's length in syllables
// and the offset where its last counted occurrence ends.
struct Answer {
    std::size_t unit = 0;
    std::size_t end = 0;
};

// The winning unit at syllable x of the stretch, from the facts there.
Answer choose_unit(const StretchContext& stretch, std::size_t x, const PositionFacts& facts);

} // namespace quintara::hangul
