// Positions where a match may start, flagged 64 code units at a time so that
// the scans skip ordinary text without looking at its words one by one.
//
// A match at p needs a second occurrence starting at some w > p with
// s[w] == s[p]: in the first pass w lies inside p's stretch or is the start
// of the next stretch after whitespace, in the second pass w lies inside the
// stretch at least two code units on. So p is flagged when such a w within
// DISTANCE code units holds s[p], or when that range reaches further than
// DISTANCE (a long stretch, or a long run of whitespace). Unflagged positions
// never start a match.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace hangul {

class RepeatCandidates {
public:
    static constexpr std::size_t DISTANCE = 8;

    // `spaced`: flags for the first pass, else for the second.
    RepeatCandidates(std::u16string_view text, bool spaced)
        : text_(text)
        , spaced_(spaced)
    {
    }

    // The first flagged position at or after `from`, or text.size().
    std::size_t next(std::size_t from);

    // Flags of [x, x + 64) (bit i for x + i), with and without the vector
    // code; both give the same bits.
    std::uint64_t block(std::size_t x) const;
    std::uint64_t block_scalar(std::size_t x) const;

private:
    bool flagged(std::size_t p) const;

    std::u16string_view text_;
    bool spaced_;
    // The last block worked out, at a multiple of 64.
    std::size_t cached_at_ = SIZE_MAX;
    std::uint64_t cached_bits_ = 0;
};

} // namespace hangul
