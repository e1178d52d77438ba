// The two passes of the Hangul repeat filter over UTF-16 code units, for the
// filter itself and for tests that look at a pass on its own. Each pass is one
// left-to-right scan: at each position the longest unit whose count reaches
// the pass's minimum wins, its occurrences are replaced by one copy, and the
// scan goes on after them.
#pragma once

#include "repetition_runs.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hangul {

struct ScanOptions {
    // Stretches of syllables up to this length are scanned directly; longer
    // ones go through their runs (maximal repetitions). Tests lower it to
    // drive every stretch through the runs.
    std::size_t direct_stretch_limit = 40;
    // Longer stretches are first scanned directly under a budget of this
    // many comparisons per syllable, and go through their runs only when it
    // runs out; a run whose first positions already match (one syllable or a
    // word repeated) is then done in linear time. 0 sends them straight to
    // their runs.
    std::size_t direct_budget = 4;
};

// What the first pass learnt about a text it left unchanged, so that the
// second pass, given the same text back, need not find it again: whether any
// position was a candidate at all, and the runs of the long stretches.
class PassMemo {
public:
    void clear();
    // The first pass scanned the whole text and changed nothing.
    void complete(bool had_candidates);
    bool is_complete() const { return complete_; }
    bool had_candidates() const { return had_candidates_; }
    // Runs sorted by start, for the stretch that starts at `stretch_begin`.
    void add(std::size_t stretch_begin, std::span<const RepetitionRun> runs);
    // Those runs, if they were added; stretches must be asked for in order.
    bool find(std::size_t stretch_begin, std::span<const RepetitionRun>& runs) const;

private:
    struct Entry {
        std::size_t stretch_begin;
        std::size_t first;
        std::size_t count;
    };
    std::vector<Entry> entries_;
    std::vector<RepetitionRun> runs_;
    mutable std::size_t next_ = 0;
    bool had_candidates_ = false;
    bool complete_ = false;
};

// First pass: min_count (2 or more) occurrences of a unit of one or more
// syllables, back to back or with whitespace between them. Returns false and
// leaves `out` untouched when nothing is collapsed; otherwise `out` holds the
// result. With `memo`, it is left complete when nothing was collapsed.
bool collapse_spaced_repeats(std::u16string_view text, std::uint64_t min_count, std::u16string& out,
                             const ScanOptions& options = {}, PassMemo* memo = nullptr);

// Second pass: two or more back-to-back occurrences of a unit of two or more
// syllables. Returns as collapse_spaced_repeats does. `memo`, if given, is
// what the first pass learnt about this same text.
bool collapse_adjacent_repeats(std::u16string_view text, std::u16string& out,
                               const ScanOptions& options = {}, const PassMemo* memo = nullptr);

} // namespace hangul
