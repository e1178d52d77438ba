// The runs strategy: the answers of a long stretch from its runs (maximal
// repetitions). A unit of length k shorter than the rest of the stretch
// reaches count c back to back exactly when the position lies in a run of
// some period q dividing k with at least c * k syllables left in it, so the
// runs that contain the position give the best unit inside the stretch, and
// the run that reaches the stretch's end gives the rest's primitive root.
// The lead in the next stretch comes from one Z-function of the next
// stretch, a separator and this one.
#pragma once

#include "repetition_runs.h"
#include "stretch_answer.h"

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace quintara::hangul {

class RunsScan {
public:
    // Finds the runs of the stretch's syllables from `from` on.
    void prepare(const StretchContext& stretch, std::size_t from, RunFinder& finder);
    // Takes runs found before, of the syllables from `runs_from` on and
    // sorted by start, to answer from runs_from on.
    void adopt(const StretchContext& stretch, std::size_t runs_from,
               std::vector<RepetitionRun> runs);

    // Hands the runs in use over, leaving none: those of the syllables from
    // runs_from() on, sorted by start.
    std::vector<RepetitionRun> take_runs() { return std::move(runs_); }
    std::size_t runs_from() const { return runs_from_; }

    // The answer at syllable x; positions must be asked for in increasing
    // order, from where the runs start on.
    Answer answer_at(const StretchContext& stretch, std::size_t x);

private:
    void start(const StretchContext& stretch);
    const std::vector<RepetitionRun>& active_at(std::size_t x);

    std::size_t runs_from_ = 0;
    std::vector<RepetitionRun> found_;
    std::vector<std::size_t> starts_;
    std::vector<RepetitionRun> runs_;
    std::vector<RepetitionRun> active_;
    std::size_t next_run_ = 0;
    std::vector<char16_t> joined_;
    std::vector<std::size_t> z_;
};

} // namespace quintara::hangul
