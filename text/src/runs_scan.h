// The runs strategy: the answers of a long stretch from its runs (maximal
// repetitions). A unit of length k shorter than the rest of the stretch
// reaches count c back to back exactly when the position lies in a run of
// some period q dividing k with at least c * k syllables left in it, so the
// runs that contain the position give the best unit inside the stretch, and
// the run that reaches the stretch's end gives the rest's primitive root.
// The lead in the next stretch comes from the next stretch's Z-function and
// the match of this one against it at each position asked.
#pragma once

#include "repetition_runs.h"
#include "runs_by_start.h"
#include "scan_settings.h"
#include "stretch_answer.h"
#include "windowed_runs.h"
#include "z_function.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace quintara::hangul {

// The runs of a stretch, sorted by start, as the sweep holds them: in 64
// bits each where the stretch's part is long but shorter than
// PACKED_UNITS_LIMIT, else in 32-bit fields.
struct KeptRuns {
    std::vector<RepetitionRun> wide;
    std::vector<PackedRun> packed;
    bool is_packed = false;
};

class RunsScan {
public:
    // Whether the runs of `units` syllables are found window by window, as
    // they are swept, rather than all at once (`window` as in
    // ScanSettings::runs_window).
    // ScanSettings::runs_window; a stretch longer than WHOLE_UNITS_LIMIT is
    // windowed whatever the setting, with windows of at most MAX_WINDOW, so
    // that every string the runs finder gets is shorter than
    // RUN_UNITS_LIMIT.
    static bool windowed(std::size_t units, std::size_t window)
    {
        return units > WHOLE_UNITS_LIMIT ||
               (window > 0 && units / 4 > std::clamp<std::size_t>(window, 4, MAX_WINDOW));
    }
    static constexpr std::size_t WHOLE_UNITS_LIMIT = std::size_t{1} << 30;
    static constexpr std::size_t MAX_WINDOW = std::size_t{1} << 28;
    // The window a windowed stretch is swept with.
    static std::size_t window_of(std::size_t window)
    {
        return window == 0 ? ScanSettings{}.runs_window
                           : std::clamp<std::size_t>(window, 4, MAX_WINDOW);
    }

    explicit RunsScan(std::size_t window)
        : setting_(window)
        , window_(window_of(window))
    {
    }

    // Parts of a stretch longer than this have their runs found in 64 bits
    // each (PackedRun) where they are shorter than PACKED_UNITS_LIMIT, and
    // sorted within the list they were found in (runs_by_start.h); shorter
    // ones, whose lists are small, in 32-bit fields sorted by counting into
    // a second list, which costs fewer instructions, with the first and the
    // counts kept for the next part.
    static constexpr std::size_t IN_PLACE_SORT_UNITS = std::size_t{1} << 14;

    // Finds the runs of the stretch's syllables from `from` on, all at once
    // or, for a long stretch, window by window as the sweep reaches them.
    void prepare(const StretchContext& stretch, std::size_t from, RunFinder& finder);
    // Takes runs found before, of the syllables from `runs_from` on and
    // sorted by start, to answer from runs_from on.
    void adopt(const StretchContext& stretch, std::size_t runs_from, KeptRuns runs);

    // Whether all the runs of the syllables from runs_from() on are held,
    // that is, they were not found window by window.
    bool holds_all() const { return windows_ == nullptr; }
    // After a sweep window by window: drops the windows, their runs and the
    // finder's buffers, which the next phase does not need.
    void release_windows();
    // Hands the runs in use over, leaving none: those of the syllables from
    // runs_from() on, sorted by start; only when holds_all().
    KeptRuns take_runs();
    std::size_t runs_from() const { return runs_from_; }

    // The answer at syllable x; positions must be asked for in increasing
    // order, from where the runs start on.
    Answer answer_at(const StretchContext& stretch, std::size_t x);

private:
    void start(const StretchContext& stretch);
    const std::vector<StretchRun>& active_at(std::size_t x);
    void sort_block_at(std::size_t x);
    std::size_t next_match_at(const StretchContext& stretch, std::size_t at);
    std::size_t next_z(std::size_t r) const;

    std::size_t setting_;
    std::size_t window_;
    // Set while a stretch's runs come window by window: the windows, the
    // finder they use and the next window to take.
    std::unique_ptr<WindowedRuns> windows_;
    RunFinder* finder_ = nullptr;
    std::size_t next_window_ = 0;
    std::size_t runs_from_ = 0;
    std::vector<RepetitionRun> found_;
    std::vector<std::uint32_t> starts_;
    RunsSortBuffers sort_buffers_;
    // The runs in use, sorted by start: all of them (runs_), or those of
    // one window (window_runs_).
    std::vector<RepetitionRun> runs_;
    std::vector<PackedRun> packed_runs_;
    bool packed_ = false; // packed_runs_ in use rather than runs_
    // Whether packed_runs_ are only grouped by block (runs_by_start.h), each
    // block sorted when the sweep first asks at a position inside it, and
    // which are.
    bool by_block_ = false;
    std::vector<std::uint8_t> block_sorted_;
    // Positions below this need no block sorted: SIZE_MAX unless by_block_.
    std::size_t block_checked_end_ = SIZE_MAX;
    std::vector<StretchRun> window_runs_;
    std::vector<StretchRun> active_;
    std::size_t next_run_ = 0;
    // The next stretch's Z-function (in 64 bits only past UINT32_MAX code
    // units) and the match of this stretch against it.
    std::vector<std::uint32_t> next_z_;
    std::vector<std::size_t> next_z_wide_;
    PrefixCursor lead_;
};

} // namespace quintara::hangul
