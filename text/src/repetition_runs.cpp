// The runs finder: the runs from their Lyndon roots, and from Main-Lorentz
// where the first search's extensions cost more than their budget.
#include "repetition_runs.h"

#include "lyndon_root_runs.h"
#include "main_lorentz_runs.h"
#include "work_budget.h"

#include <cstdint>
#include <stdexcept>
#include <type_traits>

namespace quintara::hangul {

RunFinder::RunFinder(std::size_t lyndon_budget)
    : lyndon_budget_(lyndon_budget)
{
}

RunFinder::~RunFinder() = default;

namespace {

template <typename Finder> void release_if_large(std::unique_ptr<Finder>& finder, std::size_t units)
{
    if (units > RunFinder::KEPT_FINDER_UNITS)
        finder.reset();
}

} // namespace

template <typename Run> void RunFinder::find_runs(std::u16string_view s, std::vector<Run>& runs)
{
    if (s.size() < 2)
        return;
    // A string has fewer runs than code units (the runs theorem), so for a
    // long string room for that many is reserved at once: the list is not
    // copied to grow, which would hold it twice for a moment (only
    // Main-Lorentz's repeated reports of one segment, dropped at once, can
    // pass that room), and the pages it does not fill are not touched.
    // Shorter strings grow their list as it fills, which the filter
    // benchmark's Fibonacci and Thue-Morse words of 20,000 and 100,000
    // syllables show to be faster at their size.
    if (s.size() > RESERVED_RUNS_UNITS)
        runs.reserve(runs.size() + s.size());
    if (lyndon_budget_ > 0) {
        if (!lyndon_)
            lyndon_ = std::make_unique<LyndonRootRuns>();
        const WorkBudget budget =
            lyndon_budget_ > SIZE_MAX / s.size()
                ? WorkBudget::unlimited(WorkStage::runs_finder)
                : WorkBudget(lyndon_budget_ * s.size(), WorkStage::runs_finder);
        const bool found = lyndon_->find(s, runs, budget);
        release_if_large(lyndon_, s.size());
        if (found)
            return;
    }
    if (!main_lorentz_)
        main_lorentz_ = std::make_unique<MainLorentzRuns>();
    if constexpr (std::is_same_v<Run, RepetitionRun>) {
        main_lorentz_->find(s, runs);
    } else {
        std::vector<RepetitionRun> wide;
        main_lorentz_->find(s, wide);
        for (const RepetitionRun& run : wide)
            runs.push_back(packed(run.begin, run.end, run.period));
    }
    release_if_large(main_lorentz_, s.size());
}

void RunFinder::find(std::u16string_view s, std::vector<RepetitionRun>& runs)
{
    if (s.size() >= RUN_UNITS_LIMIT)
        throw std::length_error("runs finder: a string of 2^32 - 1 code units or more");
    find_runs(s, runs);
}

void RunFinder::find(std::u16string_view s, std::vector<PackedRun>& runs)
{
    if (s.size() >= PACKED_UNITS_LIMIT)
        throw std::length_error("runs finder: a string of 2^21 code units or more in 64-bit runs");
    find_runs(s, runs);
}

void RunFinder::release()
{
    lyndon_.reset();
    main_lorentz_.reset();
}

void RunFinder::find_long(std::u16string_view s, std::vector<StretchRun>& runs,
                          std::size_t min_period, bool probe)
{
    if (!main_lorentz_)
        main_lorentz_ = std::make_unique<MainLorentzRuns>();
    main_lorentz_->find_long(s, runs, min_period, probe);
    // Its Z-values are of the whole string, which the windows that follow
    // do not need.
    main_lorentz_.reset();
}

} // namespace quintara::hangul
