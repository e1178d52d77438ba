// The runs of a long string, window by window, so that what is held at once
// is the runs and the finders' buffers of one window, not of the string.
// Window j owns the starts [jS, (j+1)S) and is searched as [jS, (j+1)S +
// S/2); it gives the runs of period below S/4 that start in it, a run that
// reaches its end extended beyond it in the string. The runs of period S/4
// or more, each at least S/2 long, come from Main-Lorentz over the whole
// string first, and each window adds those that start in it.
#pragma once

#include "repetition_run.h"
#include "repetition_runs.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quintara::hangul {

class WindowedRuns {
public:
    // Sets up the windows of `s`, each owning `window` starts (at least 4),
    // and finds the runs of long period.
    void start(std::u16string_view s, std::size_t window, RunFinder& finder);

    std::size_t windows() const { return (s_.size() + window_ - 1) / window_; }

    // Every run of the string that starts in window j, sorted by start,
    // each exactly once across the windows: `runs` is replaced by them, its
    // room freed before the search.
    void runs_of(std::size_t j, RunFinder& finder, std::vector<StretchRun>& runs);

private:
    // Runs of window 0 of a longer period than long_period_ / PROBE_SCALE
    // mark a text that repeats at large scales.
    static constexpr std::size_t PROBE_SCALE = 16;

    void search(std::size_t j, RunFinder& finder);

    std::u16string_view s_;
    std::size_t window_ = 0;
    std::size_t long_period_ = 0;
    std::vector<StretchRun> long_runs_; // sorted by start
    std::size_t next_long_ = 0;
    // A window's search, relative to its start.
    std::vector<RepetitionRun> found_;
    // Whether found_ holds window 0's search, made by start().
    bool first_found_ = false;
    // The counting sort's counts, one per owned start (a window is shorter
    // than 2^32 code units).
    std::vector<std::uint32_t> starts_;
};

} // namespace quintara::hangul
