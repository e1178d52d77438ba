// Candidate prefilter: positions where a match may start, flagged 64 code
// units (UTF-16 units or UTF-8 bytes) at a time, so that the scan skips
// ordinary text without looking at its words one by one.
//
// A match at p needs a second occurrence starting at some w > p with the same
// first syllable, and w lies in p's range: the rest of p's stretch, the
// whitespace after it, and the first syllable of the next stretch. The range
// ends at a code point of neither class, or at a syllable that follows
// whitespace (that syllable still belongs to it). So p is flagged when a
// syllable equal to p's starts in its range within DISTANCE code units, or
// when its range reaches further than DISTANCE (a long stretch, or a long
// run of whitespace). Unflagged positions never start a match, in either
// pass: what the second pass needs of a position is a part of what the first
// pass needs.
//
// block_scalar() applies that rule exactly, code point by code point. The
// vector code in block() flags a superset of those positions, which is safe:
// it takes a few more code points for whitespace (in UTF-16 U+0000 to U+0020
// and U+1680 to U+3000; in UTF-8 every code point led by C2, E1, E2 or E3),
// and in UTF-8 every code point led by EA to ED for a syllable (next() skips
// the flagged ones that are not), so that its ranges end no sooner than the
// exact ones; it compares code units at every distance in UTF-16, in and
// beyond the range; in UTF-8 it compares at the distances a second
// occurrence can have after the usual gaps and flags the positions before
// any other gap (see utf8_block).
#pragma once

#include "encoded_text.h"

#include <cstddef>
#include <cstdint>

namespace hangul {

class RepeatCandidates {
public:
    static constexpr std::size_t UTF16_DISTANCE = 8;
    static constexpr std::size_t UTF8_DISTANCE = 24;

    // `vector`: flag with the vector code where it applies, else by the exact
    // rule alone.
    RepeatCandidates(const EncodedText& text, bool vector)
        : text_(text)
        , vector_(vector)
    {
    }

    // The first flagged syllable at or after `from`, or text.size().
    std::size_t next(std::size_t from);

    // Flags of [x, x + 64) (bit i for x + i), x a multiple of 64: with the
    // vector code where the block is far enough from both ends of the text,
    // and by the exact rule.
    std::uint64_t block(std::size_t x) const;
    std::uint64_t block_scalar(std::size_t x) const;

private:
    bool flagged(std::size_t p) const;
    bool ends_range(std::size_t x) const;

    const EncodedText& text_;
    bool vector_;
    // The last block worked out, at a multiple of 64: next() is asked again
    // after every flag it returns, mostly in the same block. Where flags are
    // dense it pays: on 1,000,000 code units of single syllables between
    // spaces the filter took 16 ms with it and 41 ms without, in one run here
    // (on transcript-like Korean no difference showed).
    std::size_t cached_at_ = SIZE_MAX;
    std::uint64_t cached_bits_ = 0;
};

} // namespace hangul
