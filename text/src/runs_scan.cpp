// The runs strategy, as a sweep: runs sorted by start enter the active set
// when the position reaches them and leave it once fewer than two of their
// periods remain ahead.
#include "runs_scan.h"

#include "work_counts.h"
#include "z_function.h"

namespace quintara::hangul {

void RunsScan::prepare(const StretchContext& stretch, std::size_t from, RunFinder& finder)
{
    by_block_ = false;
    block_checked_end_ = SIZE_MAX;
    const std::u16string_view part = stretch.codes.substr(from);
    runs_from_ = from;
    if (windowed(part.size(), setting_)) {
        // The windows' runs replace each other in window_runs_; all the
        // sweep keeps of them is the active set.
        std::vector<RepetitionRun>().swap(runs_);
        std::vector<PackedRun>().swap(packed_runs_);
        packed_ = false;
        if (!windows_)
            windows_ = std::make_unique<WindowedRuns>();
        windows_->start(part, window_, finder);
        finder_ = &finder;
        next_window_ = 0;
        start(stretch);
        return;
    }
    windows_.reset();
    finder_ = nullptr;
    if (part.size() > IN_PLACE_SORT_UNITS) {
        // Found and sorted in one list: a copy of a long stretch's runs, the
        // largest of its buffers, would hold them twice.
        std::vector<RepetitionRun>().swap(found_);
        std::vector<std::uint32_t>().swap(starts_);
        packed_ = part.size() < PACKED_UNITS_LIMIT;
        if (packed_) {
            std::vector<RepetitionRun>().swap(runs_);
            packed_runs_.clear();
            finder.find(part, packed_runs_);
            // A sweep that jumps over a block never needs its runs in
            // order: all of them start before the position.
            group_runs_by_block(packed_runs_, part.size(), sort_buffers_);
            by_block_ = !sort_buffers_.bounds.empty();
            if (by_block_) {
                block_sorted_.assign(sort_buffers_.bounds.size() - 1, 0);
                block_checked_end_ = 0;
            }
        } else {
            std::vector<PackedRun>().swap(packed_runs_);
            runs_.clear();
            finder.find(part, runs_);
            sort_runs_by_start(runs_, part.size(), sort_buffers_);
        }
        start(stretch);
        return;
    }
    packed_ = false;
    if (packed_runs_.capacity() != 0)
        std::vector<PackedRun>().swap(packed_runs_);
    found_.clear();
    finder.find(part, found_);
    // Counting sort by start; the part is shorter than RUN_UNITS_LIMIT, and
    // so are the counts.
    starts_.assign(part.size() + 1, 0);
    for (const RepetitionRun& run : found_)
        ++starts_[run.begin + 1];
    for (std::size_t x = 1; x <= part.size(); ++x)
        starts_[x] += starts_[x - 1];
    runs_.resize(found_.size());
    for (const RepetitionRun& run : found_)
        runs_[starts_[run.begin]++] = run;
    count_work(WorkStage::runs_sweep, 2 * part.size() + 2 * found_.size());
    start(stretch);
}

void RunsScan::release_windows()
{
    if (!windows_)
        return;
    windows_.reset();
    std::vector<StretchRun>().swap(window_runs_);
    std::vector<StretchRun>().swap(active_);
    finder_->release();
}

void RunsScan::adopt(const StretchContext& stretch, std::size_t runs_from, KeptRuns runs)
{
    windows_.reset();
    finder_ = nullptr;
    runs_ = std::move(runs.wide);
    packed_runs_ = std::move(runs.packed);
    packed_ = runs.is_packed;
    by_block_ = false;
    block_checked_end_ = SIZE_MAX;
    runs_from_ = runs_from;
    count_work(WorkStage::runs_sweep, 1);
    start(stretch);
}

KeptRuns RunsScan::take_runs()
{
    if (by_block_) {
        for (std::size_t b = 0; b < block_sorted_.size(); ++b)
            if (block_sorted_[b] == 0)
                sort_runs_of_block(packed_runs_, b, sort_buffers_);
        by_block_ = false;
        block_checked_end_ = SIZE_MAX;
    }
    return {.wide = std::move(runs_), .packed = std::move(packed_runs_), .is_packed = packed_};
}

// Runs of the blocks before x's all start before x, so the sweep takes them
// in any order; those of x's block must come in order of their starts.
void RunsScan::sort_block_at(std::size_t x)
{
    const std::size_t b = x >> RUN_BLOCK_BITS;
    if (b < block_sorted_.size() && block_sorted_[b] == 0) {
        sort_runs_of_block(packed_runs_, b, sort_buffers_);
        block_sorted_[b] = 1;
    }
    block_checked_end_ = (b + 1) << RUN_BLOCK_BITS;
}

void RunsScan::start(const StretchContext& stretch)
{
    next_run_ = 0;
    active_.clear();
    if (!stretch.has_next())
        return;
    // The next stretch's Z-function, against which this stretch is matched
    // position by position as the sweep asks (PrefixCursor): no copy of
    // either stretch, and no value held per syllable of this one.
    const std::u16string_view next = stretch.next_codes;
    lead_ = {};
    if (next.size() <= UINT32_MAX) {
        std::vector<std::size_t>().swap(next_z_wide_);
        next_z_.resize(next.size());
        z_function(next.data(), next.size(), next.size(), next_z_.data());
    } else {
        std::vector<std::uint32_t>().swap(next_z_);
        next_z_wide_.resize(next.size());
        z_function(next.data(), next.size(), next.size(), next_z_wide_.data());
    }
    count_work(WorkStage::runs_sweep, 2 * next.size());
}

// The longest common prefix of the next stretch and this one's part from
// `at`.
std::size_t RunsScan::next_match_at(const StretchContext& stretch, std::size_t at)
{
    const std::u16string_view next = stretch.next_codes;
    const std::u16string_view part = stretch.codes.substr(runs_from_);
    std::size_t compared = 0;
    const std::size_t length = next_z_wide_.empty()
                                   ? lead_.at(next.data(), next.size(), next_z_.data(), part.data(),
                                              part.size(), at, compared)
                                   : lead_.at(next.data(), next.size(), next_z_wide_.data(),
                                              part.data(), part.size(), at, compared);
    count_work(WorkStage::runs_sweep, compared);
    return length;
}

// The longest common prefix of the next stretch and its own suffix from r.
std::size_t RunsScan::next_z(std::size_t r) const
{
    return next_z_wide_.empty() ? next_z_[r] : next_z_wide_[r];
}

const std::vector<StretchRun>& RunsScan::active_at(std::size_t x)
{
    // A run that already has fewer than two periods left at x does not
    // enter, so that the active set stays small after a match jumps over
    // many runs.
    const auto enter = [&](const auto& runs) {
        for (; next_run_ < runs.size(); ++next_run_) {
            const auto& run = runs[next_run_];
            const std::size_t begin = start_of(run);
            if (begin > x)
                break;
            const std::size_t end = end_of(run);
            const std::size_t period = period_of(run);
            if (end >= x + 2 * period)
                active_.push_back({.begin = begin, .end = end, .period = period});
        }
    };
    if (!windows_) {
        if (packed_) {
            if (x >= block_checked_end_)
                sort_block_at(x);
            enter(packed_runs_);
        } else {
            enter(runs_);
        }
    } else {
        for (;;) {
            enter(window_runs_);
            // Every window up to x's is taken, none skipped: a run that
            // starts in a window the scan jumped over may still hold x.
            if (next_run_ < window_runs_.size() || next_window_ == windows_->windows() ||
                next_window_ * window_ > x)
                break;
            windows_->runs_of(next_window_++, *finder_, window_runs_);
            next_run_ = 0;
        }
    }
    // The runs active at x hold primitively rooted squares that start at x,
    // of distinct periods: O(log n) of them by the three-squares lemma.
    count_work(WorkStage::runs_sweep, 1 + active_.size());
    for (std::size_t i = 0; i < active_.size();) {
        if (active_[i].end < x + 2 * active_[i].period) {
            active_[i] = active_.back();
            active_.pop_back();
        } else {
            ++i;
        }
    }
    return active_;
}

Answer RunsScan::answer_at(const StretchContext& stretch, std::size_t x)
{
    const std::size_t length = stretch.codes.size() - runs_from_;
    const std::size_t at = x - runs_from_;
    const std::uint64_t min_count = stretch.rules.min_count;
    PositionFacts facts{.best = {}, .root = {.length = length - at, .count = 1}, .lead = 0};
    for (const StretchRun& run : active_at(at)) {
        const std::size_t copies = (run.end - at) / run.period;
        if (copies >= min_count) {
            const std::size_t k = run.period * static_cast<std::size_t>(copies / min_count);
            if (k >= stretch.rules.shortest_unit && k > facts.best.unit)
                facts.best = {k, runs_from_ + run.end};
        }
        if (run.end == length && (length - at) % run.period == 0)
            facts.root = {run.period, (length - at) / run.period};
    }
    if (stretch.has_next()) {
        const std::size_t next_length = stretch.next_codes.size();
        // The match is at most the next stretch's length, and 0 where the
        // first code units differ; only where neither settles it is it
        // worked out.
        const std::size_t r = facts.root.length;
        if (r <= next_length && stretch.codes[x] == stretch.next_codes[0] &&
            next_match_at(stretch, at) >= r)
            facts.lead = facts.root.length < next_length
                             ? 1 + next_z(facts.root.length) / facts.root.length
                             : 1;
    }
    if (facts.best.unit == 0 && facts.lead == 0)
        return {};
    return choose_unit(stretch, x, facts);
}

} // namespace quintara::hangul
