// The runs of a long string, window by window; see windowed_runs.h.
//
// Why the windows give each run exactly once. Let S be the window, P = S/4,
// window j search w = [lo, hi) with lo = jS and hi = min(n, (j+1)S + 2P),
// and own the starts [lo, lo + S).
// - A run [b, e) of period p < P with b owned by window j is a run of w cut
//   at hi: [b, min(e, hi)) has period p and, where hi < n,
//   hi - b > 2P > 2p code units, so it is a repetition of w; it is
//   maximal in w on the left (b = lo has s[lo - 1] != s[lo - 1 + p], which
//   is checked in the string) and on the right unless it reaches hi; and its
//   smallest period in w is p, since a smaller one q would, by Fine and
//   Wilf over at least p + q code units, make gcd(p, q) < p a period of the
//   run's root and so of the run. A run of w that reaches hi < n is
//   extended in the string while s[e] == s[e - p], which gives e.
// - Conversely a run of w of period p < P that starts at b in the owned
//   starts, and not at lo with s[lo - 1] == s[lo - 1 + p], is maximal in
//   the string once extended, and its smallest period there is p by the
//   same argument. A run of w that starts at lo with that match began
//   before lo and belongs to an earlier window; one that starts past the
//   owned starts belongs to a later one.
// - Runs of period P or more come from Main-Lorentz's crossings over the
//   whole string, only for the periods from P on (MainLorentzRuns::find_long).
//   Its report of a region with a period k >= P can also be a run of
//   smaller smallest period q (k a multiple of q); that region is then
//   maximal for q too, so it is exactly the run [b, e) of period q, which
//   the window of b gives: the long report with the same start and end is
//   dropped.
// Cost. Window j's search costs that of 1.5 S code units. Every run
// extended past hi contains [hi - 2P, hi), and two distinct runs of periods
// p, q < P share fewer than p + q < 2P code units, so at most one run is
// extended at each window's end, and what two windows' extensions read
// cannot overlap either: the extensions read at most n code units in all.
// Main-Lorentz's levels go down to segments of 2P: O(n log(n / P)).
#include "windowed_runs.h"

#include "work_counts.h"

#include <algorithm>

namespace quintara::hangul {

void WindowedRuns::start(std::u16string_view s, std::size_t window, RunFinder& finder)
{
    s_ = s;
    window_ = std::max<std::size_t>(window, 4);
    long_period_ = window_ / 4;
    long_runs_.clear();
    next_long_ = 0;
    // Window 0's runs are found first: where none of them has a long period,
    // the text is taken to repeat little at the scale of the long periods,
    // and the crossings that find them are probed before they are worked
    // out; text that repeats at every scale, such as the Thue-Morse word,
    // would pay for probes that clear nothing.
    search(0, finder);
    first_found_ = true;
    std::size_t longest = 0;
    for (const RepetitionRun& run : found_)
        longest = std::max<std::size_t>(longest, run.period);
    finder.find_long(s, long_runs_, long_period_, longest < long_period_ / PROBE_SCALE);
    std::sort(long_runs_.begin(), long_runs_.end(), [](const StretchRun& x, const StretchRun& y) {
        return x.begin != y.begin ? x.begin < y.begin : x.end < y.end;
    });
    count_work(WorkStage::runs_finder, long_runs_.size());
}

// The runs of window j's search, relative to its start, in found_.
void WindowedRuns::search(std::size_t j, RunFinder& finder)
{
    const std::size_t lo = j * window_;
    const std::size_t hi = std::min(s_.size(), lo + window_ + 2 * long_period_);
    found_.clear();
    finder.find(s_.substr(lo, hi - lo), found_);
}

void WindowedRuns::runs_of(std::size_t j, RunFinder& finder, std::vector<StretchRun>& runs)
{
    const std::size_t n = s_.size();
    const char16_t* s = s_.data();
    const std::size_t lo = j * window_;
    const std::size_t owned_end = std::min(n, lo + window_);
    const std::size_t hi = std::min(n, owned_end + 2 * long_period_);
    if (j != 0 || !first_found_) {
        // The last window's runs, all taken by the sweep, go before this
        // window's search, which would otherwise hold them beside its own.
        std::vector<StretchRun>().swap(runs);
        search(j, finder);
    }
    first_found_ = false;
    // The runs of the search that the window keeps: those of short period
    // that start in its owned starts, and not at lo where they began in an
    // earlier window.
    const auto kept = [&](const RepetitionRun& found) {
        return lo + found.begin < owned_end && found.period < long_period_ &&
               !(found.begin == 0 && lo > 0 && s[lo - 1] == s[lo - 1 + found.period]);
    };

    // Counting sort by start, straight from the search and the long runs
    // into `runs`, so that no other list of the window's runs is held.
    const std::size_t owned = owned_end - lo;
    starts_.assign(owned + 1, 0);
    std::size_t count = 0;
    for (const RepetitionRun& found : found_) {
        if (kept(found)) {
            ++starts_[found.begin + 1];
            ++count;
        }
    }
    const std::size_t long_from = next_long_;
    for (; next_long_ < long_runs_.size() && long_runs_[next_long_].begin < owned_end; ++next_long_)
        ++starts_[long_runs_[next_long_].begin - lo + 1];
    count += next_long_ - long_from;
    for (std::size_t x = 1; x <= owned; ++x)
        starts_[x] += starts_[x - 1];
    runs.resize(count);
    std::size_t extended = 0;
    for (const RepetitionRun& found : found_) {
        if (!kept(found))
            continue;
        StretchRun run{.begin = lo + found.begin, .end = lo + found.end, .period = found.period};
        if (run.end == hi) {
            std::size_t e = hi;
            while (e < n && s[e] == s[e - run.period])
                ++e;
            extended += e - hi;
            run.end = e;
        }
        runs[starts_[found.begin]++] = run;
    }
    for (std::size_t i = long_from; i < next_long_; ++i)
        runs[starts_[long_runs_[i].begin - lo]++] = long_runs_[i];
    count_work(WorkStage::runs_finder, 2 * owned + 2 * count + extended);

    // A long report that is a window's run of smaller period, reported with
    // a multiple of it, has that run's start and end.
    if (next_long_ == 0 || long_runs_.empty())
        return;
    // Marked with period 0 first, then dropped, so that every check sees
    // the block as it was.
    for (std::size_t i = 0; i < runs.size();) {
        std::size_t k = i;
        while (k < runs.size() && runs[k].begin == runs[i].begin)
            ++k;
        for (std::size_t a = i; a < k; ++a) {
            if (runs[a].period < long_period_)
                continue;
            for (std::size_t b = i; b < k; ++b)
                if (runs[b].period != 0 && runs[b].period < long_period_ &&
                    runs[b].end == runs[a].end)
                    runs[a].period = 0;
        }
        count_work(WorkStage::runs_finder, (k - i) * (k - i));
        i = k;
    }
    std::erase_if(runs, [](const StretchRun& run) { return run.period == 0; });
}

} // namespace quintara::hangul
