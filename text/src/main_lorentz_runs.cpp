// Runs by Main and Lorentz's divide and conquer, O(n log n) on any string:
// the runs finder's method where the Lyndon roots' extensions run out of
// their budget. The runs of a segment are those of its halves and those that
// cross its middle. For a segment [l, r) split at mid into u and v, a
// period-k region that crosses mid contains either the position mid - k or
// the position mid in its stretch of matches s[y] == s[y + k]; the matches to
// the left and right of those positions are longest common extensions that
// two Z-functions give for every k at once:
//   forward:  v, a separator, then s[l..r)            (extensions to the right)
//   backward: reverse(u), a separator, reverse(s[l..r)) (extensions to the left)
// A region that touches the segment's edge while its period goes on beyond it
// belongs to a larger segment and is left to that one.
//
// The runs of long periods alone (find_long) take the same crossings without
// the copies: the Z-values of v and of reverse(u) are kept, and those of the
// segment against each are worked out one position at a time and used at
// once, so a crossing holds one Z-value per code unit of its segment.
//
// Where the text repeats little, most of those extensions end at the first
// comparison, so each crossing first compares directly under a budget of work
// linear in the segment, and only a crossing that runs out of it pays for the
// Z-functions.
#include "main_lorentz_runs.h"

#include "work_budget.h"
#include "work_counts.h"
#include "z_function.h"

#include <algorithm>

namespace quintara::hangul {

namespace {

// Segments up to this length are searched directly, pair by pair.
constexpr std::size_t SMALL_SEGMENT = 16;

// Character comparisons per code unit of the segment that a crossing may
// spend comparing directly.
constexpr std::size_t DIRECT_BUDGET = 3;

} // namespace

void MainLorentzRuns::find(std::u16string_view s, std::vector<RepetitionRun>& runs)
{
    s_ = s;
    runs_ = &runs;
    if (s.size() < 2)
        return;
    const std::size_t capacity = s.size() + s.size() / 2 + 2;
    if (buffer_.size() < capacity)
        buffer_.resize(capacity);
    if (capacity < UINT32_MAX) {
        if (z_forward_.size() < capacity) {
            z_forward_.resize(capacity);
            z_backward_.resize(capacity);
        }
    } else if (wide_z_forward_.size() < capacity) {
        wide_z_forward_.resize(capacity);
        wide_z_backward_.resize(capacity);
    }
    split(0, s.size());
}

void MainLorentzRuns::find_long(std::u16string_view s, std::vector<StretchRun>& runs,
                                std::size_t min_period, bool probe)
{
    s_ = s;
    long_runs_ = &runs;
    if (min_period == 0 || s.size() < 2 * min_period)
        return;
    // The crossings of segments of at least 2 * min_period code units;
    // with `probe`, those whose probes occur nowhere else in their segment
    // report nothing, and are passed over.
    std::vector<Crossing> crossings;
    split_long(crossings, 0, s.size(), min_period);
    std::vector<std::uint8_t> may_report(crossings.size(), 1);
    const std::size_t h = min_period / 2;
    if (probe && h > 0)
        count_work(WorkStage::runs_finder, crossings_with_repeats(s, h, crossings, may_report,
                                                                  2 * s.size() + crossings.size()));
    if (std::find(may_report.begin(), may_report.end(), 1) == may_report.end())
        return;
    // The halves' Z-values: at most s.size() / 2 + 1 each.
    const std::size_t half = s.size() / 2 + 1;
    for (std::size_t c = 0; c < crossings.size(); ++c) {
        if (may_report[c] == 0)
            continue;
        const Crossing& at = crossings[c];
        if (s.size() < UINT32_MAX) {
            if (z_forward_.size() < half) {
                z_forward_.resize(half);
                z_backward_.resize(half);
            }
            crossing_long(z_forward_, z_backward_, at.l, at.mid, at.r, min_period);
        } else {
            if (wide_z_forward_.size() < half) {
                wide_z_forward_.resize(half);
                wide_z_backward_.resize(half);
            }
            crossing_long(wide_z_forward_, wide_z_backward_, at.l, at.mid, at.r, min_period);
        }
    }
}

// A run of period min_period or more is at least twice as long, so segments
// shorter than that hold none.
void MainLorentzRuns::split_long(std::vector<Crossing>& crossings, std::size_t l, std::size_t r,
                                 std::size_t min_period)
{
    if (r - l < 2 * min_period)
        return;
    const std::size_t mid = l + (r - l) / 2;
    split_long(crossings, l, mid, min_period);
    split_long(crossings, mid, r, min_period);
    crossings.push_back({.l = l, .mid = mid, .r = r});
}

template <typename Length>
void MainLorentzRuns::crossing_long(std::vector<Length>& z_v, std::vector<Length>& z_u,
                                    std::size_t l, std::size_t mid, std::size_t r,
                                    std::size_t min_period)
{
    std::vector<StretchRun>& runs = *long_runs_;
    const std::size_t first = runs.size();
    const std::size_t nu = mid - l;
    const std::size_t nv = r - mid;
    const char16_t* s = s_.data();
    // v = s[mid..r) and reverse(u), u = s[l..mid); the segment read
    // forward from l and backward from r - 1.
    const auto v = [s, mid](std::size_t i) { return s[mid + i]; };
    const auto u_reversed = [s, mid](std::size_t i) { return s[mid - 1 - i]; };
    const auto forward = [s, l](std::size_t i) { return s[l + i]; };
    const auto backward = [s, r](std::size_t i) { return s[r - 1 - i]; };
    std::size_t compared = z_function_of(v, nv, z_v.data());
    compared += z_function_of(u_reversed, nu, z_u.data());
    // Around y = mid - k, k from nu down to min_period: `right` matches from
    // y on, against v, and `left` before it, from reverse(u)'s own Z-values.
    compared += z_against(v, nv, z_v.data(), forward, 0, nu - min_period + 1,
                          [&](std::size_t t, std::size_t right) {
                              const std::size_t k = nu - t;
                              const std::size_t left = k < nu ? std::size_t{z_u[k]} : 0;
                              if (right > 0 && left + right >= k)
                                  report(runs, l, r, mid - k - left, mid + right, k);
                          });
    // Around y = mid, k from nv - 1 down to min_period: `left` matches
    // before mid + k, against reverse(u), and `right` from v's own.
    if (nv > min_period)
        compared += z_against(u_reversed, nu, z_u.data(), backward, 1, nv - min_period + 1,
                              [&](std::size_t t, std::size_t left) {
                                  const std::size_t k = nv - t;
                                  const std::size_t right = z_v[k];
                                  if (left > 0 && left < k && left + right >= k)
                                      report(runs, l, r, mid - left, mid + k + right, k);
                              });
    count_work(WorkStage::runs_finder, compared);
    drop_repeated(runs, first);
}

bool MainLorentzRuns::split(std::size_t l, std::size_t r)
{
    if (r - l <= SMALL_SEGMENT) {
        small_segment(l, r);
        return false;
    }
    const std::size_t mid = l + (r - l) / 2;
    const bool left = split(l, mid);
    const bool right = split(mid, r);
    return crossing(l, mid, r, left && right);
}

template <typename Run>
void MainLorentzRuns::report(std::vector<Run>& runs, std::size_t l, std::size_t r, std::size_t a,
                             std::size_t b, std::size_t k)
{
    if (a == l && l > 0 && s_[l - 1] == s_[l - 1 + k])
        return;
    if (b == r && r < s_.size() && s_[r] == s_[r - k])
        return;
    count_work(WorkStage::runs_finder, 1);
    // A Run of 32 bits is made only for strings shorter than RUN_UNITS_LIMIT
    // (RunFinder::find).
    using Position = decltype(Run::begin);
    runs.push_back({.begin = static_cast<Position>(a),
                    .end = static_cast<Position>(b),
                    .period = static_cast<Position>(k)});
}

// A region found with period k is found again with each multiple of k that
// fits twice in it; of the reports since `first`, all found in one segment,
// only the one with the smallest period is kept. Sorting them is cheap: a run
// of exponent e is reported at most e / 2 times, in the one segment that
// reports it, and the exponents of a string's runs add up to less than
// three times its length.
template <typename Run>
void MainLorentzRuns::drop_repeated(std::vector<Run>& runs, std::size_t first)
{
    const auto begin = runs.begin() + static_cast<std::ptrdiff_t>(first);
    if (runs.end() - begin < 2)
        return;
    const auto before = [](const Run& x, const Run& y) {
        return x.begin != y.begin ? x.begin < y.begin
               : x.end != y.end   ? x.end < y.end
                                  : x.period < y.period;
    };
    std::sort(begin, runs.end(), before);
    const auto same_region = [](const Run& x, const Run& y) {
        return x.begin == y.begin && x.end == y.end;
    };
    runs.erase(std::unique(begin, runs.end(), same_region), runs.end());
    count_work(WorkStage::runs_finder, static_cast<std::uint64_t>(runs.end() - begin));
}

// Every maximal period-k region inside [l, r), k ascending, from the stretches
// of positions y with s[y] == s[y + k].
void MainLorentzRuns::small_segment(std::size_t l, std::size_t r)
{
    const std::size_t first = runs_->size();
    count_work(WorkStage::runs_finder, (r - l) * (r - l) / 2);
    for (std::size_t k = 1; 2 * k <= r - l; ++k) {
        std::size_t y = l;
        while (y + k < r) {
            if (s_[y] != s_[y + k]) {
                ++y;
                continue;
            }
            const std::size_t start = y;
            while (y + k < r && s_[y] == s_[y + k])
                ++y;
            if (y - start >= k)
                report(*runs_, l, r, start, y + k, k);
        }
    }
    drop_repeated(*runs_, first);
}

// Where both halves were repetitive, the whole most likely is too and the
// direct attempt would be wasted.
bool MainLorentzRuns::crossing(std::size_t l, std::size_t mid, std::size_t r, bool repetitive)
{
    const std::size_t first = runs_->size();
    if (!repetitive && crossing_directly(l, mid, r)) {
        drop_repeated(*runs_, first);
        return false;
    }
    if (s_.size() + s_.size() / 2 + 2 < UINT32_MAX)
        crossing_with(z_forward_, z_backward_, l, mid, r);
    else
        crossing_with(wide_z_forward_, wide_z_backward_, l, mid, r);
    drop_repeated(*runs_, first);
    return true;
}

// The same regions as crossing_with, with the extensions measured one
// comparison at a time. Gives up, reporting nothing, when the budget runs out.
bool MainLorentzRuns::crossing_directly(std::size_t l, std::size_t mid, std::size_t r)
{
    const char16_t* s = s_.data();
    const std::size_t nu = mid - l;
    const std::size_t nv = r - mid;
    WorkBudget budget(DIRECT_BUDGET * (r - l), WorkStage::runs_finder);
    const std::size_t first_run = runs_->size();
    // Matches s[y] == s[y + k] going right from y without leaving [l, r),
    // and going left from y - 1 at most `cap` of them.
    const auto right_from = [&](std::size_t y, std::size_t k) {
        std::size_t n = 0;
        while (y + k + n < r && s[y + n] == s[y + k + n])
            ++n;
        return n;
    };
    const auto left_from = [&](std::size_t y, std::size_t k, std::size_t cap) {
        std::size_t n = 0;
        while (n < cap && s[y - 1 - n] == s[y - 1 - n + k])
            ++n;
        return n;
    };
    const std::size_t k_max = std::max(nu, nv - 1);
    for (std::size_t k = 1; k <= k_max; ++k) {
        if (k <= nu) {
            const std::size_t y = mid - k;
            const std::size_t right = right_from(y, k);
            const std::size_t left = left_from(y, k, y - l);
            budget.charge(right + left + 2);
            if (budget.spent())
                break;
            if (right > 0 && left + right >= k)
                report(*runs_, l, r, y - left, mid + right, k);
        }
        if (k < nv) {
            const std::size_t right = right_from(mid, k);
            const std::size_t left = left_from(mid, k, std::min(k, nu));
            budget.charge(right + left + 2);
            if (budget.spent())
                break;
            if (left > 0 && left < k && left + right >= k)
                report(*runs_, l, r, mid - left, mid + k + right, k);
        }
        if (k == k_max)
            return true;
    }
    runs_->resize(first_run);
    return false;
}

template <typename Length>
void MainLorentzRuns::crossing_with(std::vector<Length>& z_forward, std::vector<Length>& z_backward,
                                    std::size_t l, std::size_t mid, std::size_t r)
{
    const std::size_t nu = mid - l;
    const std::size_t nv = r - mid;
    char16_t* x = buffer_.data();

    // forward: v, separator, s[l..r); Z needed below nv + 1 + nu.
    std::copy(s_.begin() + mid, s_.begin() + r, x);
    x[nv] = SEPARATOR;
    std::copy(s_.begin() + l, s_.begin() + r, x + nv + 1);
    Length* zf = z_forward.data();
    z_function(x, nv + 1 + (r - l), nv + 1 + nu, zf);

    // backward: reverse(u), separator, reverse(s[l..r)); Z needed below nu + 1 + nv.
    std::reverse_copy(s_.begin() + l, s_.begin() + mid, x);
    x[nu] = SEPARATOR;
    std::reverse_copy(s_.begin() + l, s_.begin() + r, x + nu + 1);
    Length* zb = z_backward.data();
    z_function(x, nu + 1 + (r - l), nu + 1 + nv, zb);
    count_work(WorkStage::runs_finder, 6 * (r - l));

    const std::size_t k_max = std::max(nu, nv - 1);
    for (std::size_t k = 1; k <= k_max; ++k) {
        if (k <= nu) {
            // The matches around y = mid - k: `left` of them before it, `right`
            // from it on (at least y itself, or the region lies left of mid).
            const std::size_t left = k < nu ? std::size_t{zb[k]} : 0;
            const std::size_t right = zf[nv + 1 + (nu - k)];
            if (right > 0 && left + right >= k)
                report(*runs_, l, r, mid - k - left, mid + right, k);
        }
        if (k < nv) {
            // The matches around y = mid, when they do not reach mid - k (at
            // least mid - 1, or the region lies right of mid).
            const std::size_t right = zf[k];
            const std::size_t left = zb[nu + 1 + (nv - k)];
            if (left > 0 && left < k && left + right >= k)
                report(*runs_, l, r, mid - left, mid + k + right, k);
        }
    }
}

} // namespace quintara::hangul
