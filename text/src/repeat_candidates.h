// Candidate prefilter: positions where a match may start, flagged 64 code
// units (UTF-16 units or UTF-8 bytes) at a time, so that the scan skips
// ordinary text without looking at its words one by one.
//
// A match at p needs a second occurrence of its unit right after the first.
// Inside p's stretch that is back to back: some unit of d syllables (d at
// least the pass's shortest unit) with syllable p + d equal to syllable p and
// both occurrences within the rest of the stretch (2d <= rest). At the
// stretch's end, in a pass that allows whitespace between occurrences, it is
// after whitespace: the unit is the whole rest, and the next stretch starts
// with it. The exact rule
// (flagged()) tests just that, and flags a position whose rest is longer than
// EXACT_REST_LIMIT syllables without a look, which keeps it cheap on long
// stretches. Unflagged positions never start a match, in either pass: what
// the second pass needs of a position (a unit of two or more back to back)
// is a part of what the first pass needs.
//
// block_scalar() applies the exact rule position by position. The vector
// code in block() flags a superset of those positions, which is safe, and
// next() hands on only those of its flags that the exact rule keeps,
// next_unchecked() all of them. In UTF-16 it compares code units at the
// distances 1 to kernels::UTF16_DISTANCE, in and beyond the rest, and flags the
// positions whose range (the rest, the whitespace after it and the next
// syllable) reaches further; it takes more code points for whitespace
// (U+0000 to U+0020 and U+0080 to U+3000). In UTF-8 it compares the
// syllables' second and third bytes at the distances that a second occurrence has
// within a rest of up to four syllables (where the rest holds both
// occurrences) or after one ASCII whitespace byte (with the lead right after
// such a byte), and flags the positions where something else may be needed
// (see utf8_compared_flags and utf8_untested_flags): a stretch end before
// other whitespace counts only where that whitespace can end at a syllable,
// not before a letter, a digit or a punctuation mark; every byte EA to ED
// counts as the lead of a syllable there.
// The vector code is the candidate kernel (kernels/candidate_kernel.h), in
// the instruction set that kernels/kernels.h chooses for the process, or in
// one a caller names.
#pragma once

#include "encoded_text.h"
#include "hangul_repeat_rules.h"
#include "kernels/kernels.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace quintara::hangul {

// The end of the whitespace run that starts at `from`, the last one asked
// for.
struct WhitespaceAfter {
    std::size_t from = SIZE_MAX;
    std::size_t to = 0;
};

class RepeatCandidates {
public:
    // The longest rest of a stretch, in syllables, that the exact rule looks
    // at; a longer rest is flagged as it is.
    static constexpr std::size_t EXACT_REST_LIMIT = 16;
    // The blocks that next() works out at once (see window_), and the code
    // units of one.
    static constexpr std::size_t WINDOW_BLOCKS = 16;
    static constexpr std::size_t FLAG_BLOCK = 64;

    // The exact rule of a pass by `rules` (whitespace between occurrences
    // or not, the shortest unit). `vector`: flag with the kernel chosen for
    // the process where there is one, else by the exact rule alone.
    // `judge_space_runs`: see ScanSettings.
    RepeatCandidates(const EncodedText& text, const PassRules& rules, bool vector,
                     bool judge_space_runs = true);
    // The same with the kernel of `kernel`, one of available_kernels().
    RepeatCandidates(const EncodedText& text, const PassRules& rules, Kernel kernel,
                     bool judge_space_runs = true);

    // The first flagged syllable at or after `from`, or text.size().
    std::size_t next(std::size_t from);
    // The same with the vector code's flags as they are, a superset (in
    // UTF-8 one may stand on a byte that only looks like a syllable's lead),
    // for a caller whose own work at a position tells what the exact rule
    // would. A flag in the window already worked out is found inline, with
    // no call: that is nearly every one where the caller asks again right
    // after the last (the filter benchmark, run_text_bench, on
    // transcript-like Korean as UTF-8).
    std::size_t next_unchecked(std::size_t from)
    {
        const std::size_t in = from - window_at_;
        if (in < window_blocks_ * FLAG_BLOCK) {
            std::size_t at = in / FLAG_BLOCK;
            std::uint64_t bits = window_[at] & (~std::uint64_t{0} << (in % FLAG_BLOCK));
            for (;;) {
                if (bits != 0)
                    return window_at_ + at * FLAG_BLOCK +
                           static_cast<std::size_t>(__builtin_ctzll(bits));
                if (++at == window_blocks_)
                    break;
                bits = window_[at];
            }
            from = window_at_ + window_blocks_ * FLAG_BLOCK;
        }
        return find<false>(from);
    }
    // The exact rule at p.
    bool flagged(std::size_t p) const;

    // Flags of [x, x + 64) (bit i for x + i), x a multiple of 64: with the
    // kernel where the block is far enough from both ends of the text; by
    // the exact rule.
    std::uint64_t block(std::size_t x) const
    {
        std::uint64_t flags[1];
        blocks(x, flags);
        return flags[0];
    }
    std::uint64_t block_scalar(std::size_t x) const;
    // The flags of the blocks from x into `flags` (one or more), as many as
    // the kernel can work out at once up to its size (and up to
    // WINDOW_BLOCKS in UTF-8), else of the one block at x by the exact rule;
    // returns how many.
    std::size_t blocks(std::size_t x, std::span<std::uint64_t> flags) const;

private:
    template <bool check> std::size_t find(std::size_t from);

    const EncodedText& text_;
    bool spaced_;
    std::size_t shortest_unit_;
    // The kernels that flag blocks, or null for the exact rule alone.
    const KernelTable* kernels_;
    bool judge_space_runs_;
    // The last blocks worked out, window_blocks_ of them from window_at_, a
    // multiple of 64. next() is asked again after every flag it returns,
    // mostly in the same block, which pays where flags are dense (single
    // syllables between spaces); sixteen blocks at a time spare the calls
    // and the kernel's constants of fifteen. The filter benchmark
    // (run_text_bench) shows both, on spaced_singles and transcript-like
    // Korean.
    std::size_t window_at_ = SIZE_MAX;
    // What the exact rule last found after a stretch's end.
    mutable WhitespaceAfter whitespace_after_;
    std::size_t window_blocks_ = 0;
    std::uint64_t window_[WINDOW_BLOCKS] = {};
};

} // namespace quintara::hangul
