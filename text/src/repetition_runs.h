// Runs (maximal repetitions) of a string: every maximal stretch [begin, end)
// that has a period p with end - begin >= 2p, reported once with its smallest
// period. RunFinder takes them from their Lyndon roots (lyndon_root_runs.cpp),
// and where that search's comparisons run out of their budget, from Main and
// Lorentz's divide and conquer (main_lorentz_runs.cpp), which is
// O(n log n) on any string.
#pragma once

#include "repetition_run.h"

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace quintara::hangul {

class LyndonRootRuns;
class MainLorentzRuns;

class RunFinder {
public:
    // Comparisons per code unit that the search from Lyndon roots may spend
    // on its extensions before it leaves the string to Main-Lorentz; 0 sends
    // every string there. The Fibonacci word needed the most of the strings
    // tried: 22 per code unit at 10,000 code units, 34 at 1,000,000 and 38
    // at 4,000,000. The Thue-Morse word needed 12 to 18, random syllables
    // 2 or 3 (the filter benchmark's fibonacci with --lyndon-budget=N shows
    // the choice).
    static constexpr std::size_t LYNDON_BUDGET = 128;
    // The second pass keeps its buffers (a stretch's codes, its cuts) for the next
    // stretch up to this many code units; after a longer one they go, so
    // that they do not add to what the scan holds next.
    static constexpr std::size_t KEPT_BUFFER_UNITS = std::size_t{1} << 22;
    // The finders' own buffers (the Lyndon roots' boxes and chain, room
    // for 24 bytes per code unit of which the pages touched count) go
    // after a string longer than this, before its runs are sorted, so that
    // they are not held while the runs are swept.
    static constexpr std::size_t KEPT_FINDER_UNITS = std::size_t{1} << 14;
    // Strings longer than this have room for a run per code unit reserved
    // before their runs are found.
    static constexpr std::size_t RESERVED_RUNS_UNITS = std::size_t{1} << 17;

    explicit RunFinder(std::size_t lyndon_budget = LYNDON_BUDGET);
    ~RunFinder();

    // Appends the runs of `s` to `runs`, in no particular order. `s` must not
    // contain U+0000, and is shorter than RUN_UNITS_LIMIT (std::length_error
    // otherwise).
    void find(std::u16string_view s, std::vector<RepetitionRun>& runs);
    // As above, in 64 bits each, for `s` shorter than PACKED_UNITS_LIMIT
    // (std::length_error otherwise). Where Main-Lorentz finds them, they
    // are held in both forms for a moment.
    void find(std::u16string_view s, std::vector<PackedRun>& runs);
    // Appends the runs of `s` of smallest period min_period or more, by
    // Main-Lorentz, and maybe runs of smaller periods reported with a
    // multiple of theirs (MainLorentzRuns::find_long, with its `probe`).
    void find_long(std::u16string_view s, std::vector<StretchRun>& runs, std::size_t min_period,
                   bool probe);
    // Drops the buffers kept for the next string.
    void release();

private:
    template <typename Run> void find_runs(std::u16string_view s, std::vector<Run>& runs);

    std::size_t lyndon_budget_;
    // Each keeps its buffers for the next string, and is made when first
    // needed.
    std::unique_ptr<LyndonRootRuns> lyndon_;
    std::unique_ptr<MainLorentzRuns> main_lorentz_;
};

} // namespace quintara::hangul
