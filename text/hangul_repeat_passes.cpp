// The two passes. A match can only start at a syllable, so both passes walk
// the syllable stretches and decide, at each position p they reach, which
// candidate unit wins there: the answer at p depends on p alone, and the scan
// then jumps over the text the match covers.
//
// Within a stretch [b, r), a unit of length k < r - p is followed by syllables,
// so its count goes on back to back: the count is 1 + LCE(p, p + k) / k, where
// LCE is the longest common extension inside the stretch. A unit that reaches
// the count there lies in a run whose smallest period divides it, so the runs
// containing p give the best such unit. In the first pass a unit that fills
// [p, r) exactly, u^(L/k), may also go on across whitespace into the next
// stretches (SpacedChains).
//
// Short stretches, which is what ordinary text has, are scanned directly; the
// runs keep long ones near-linear.
#include "hangul_repeat_passes.h"

#include "hangul_classes.h"
#include "repeat_candidates.h"
#include "repetition_runs.h"
#include "spaced_chains.h"
#include "syllable_stretches.h"
#include "z_function.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace hangul {

namespace {

// Longest common extension of s[x..) and s[y..), x < y, not reaching `end`.
inline std::size_t extension(const char16_t* s, std::size_t x, std::size_t y, std::size_t end)
{
    std::size_t l = 0;
    while (y + l < end && s[x + l] == s[y + l])
        ++l;
    return l;
}

std::size_t integer_sqrt(std::size_t n)
{
    auto r = static_cast<std::size_t>(std::sqrt(static_cast<double>(n)));
    while (r > 0 && r * r > n)
        --r;
    while ((r + 1) * (r + 1) <= n)
        ++r;
    return r;
}

// The first divisor d of t, in decreasing order, with low < d <= high and
// accept(d); 0 when there is none.
template <typename Accept>
std::size_t largest_accepted_divisor(std::size_t t, std::size_t low, std::size_t high,
                                     Accept accept)
{
    if (high <= low)
        return 0;
    const std::size_t root = integer_sqrt(t);
    if (high - low <= 2 * root + 2) {
        for (std::size_t d = high; d > low; --d)
            if (t % d == 0 && accept(d))
                return d;
        return 0;
    }
    for (std::size_t i = 1; i <= root; ++i) {
        if (t % i != 0)
            continue;
        const std::size_t d = t / i;
        if (d <= low)
            return 0;
        if (d <= high && accept(d))
            return d;
    }
    for (std::size_t i = root; i >= 1; --i) {
        if (t % i != 0 || i * i == t)
            continue;
        if (i <= low)
            return 0;
        if (i <= high && accept(i))
            return i;
    }
    return 0;
}

// The output of a pass, started at the first match.
class Output {
public:
    Output(std::u16string_view text, std::u16string& out)
        : text_(text)
        , out_(out)
    {
    }

    // The unit text[p, p + unit) stands for the occurrences in [p, end).
    void collapse(std::size_t p, std::size_t unit, std::size_t end)
    {
        if (!started_) {
            out_.clear();
            out_.reserve(text_.size());
            started_ = true;
        }
        out_.append(text_.data() + copied_, p - copied_);
        out_.append(text_.data() + p, unit);
        copied_ = end;
    }

    bool started() const { return started_; }

    bool finish()
    {
        if (!started_)
            return false;
        out_.append(text_.data() + copied_, text_.size() - copied_);
        return true;
    }

private:
    std::u16string_view text_;
    std::u16string& out_;
    std::size_t copied_ = 0;
    bool started_ = false;
};

// The runs of one stretch, and at each position reached, those that contain
// it with at least two periods still ahead.
class RunSweep {
public:
    void prepare(std::u16string_view stretch, RunFinder& finder)
    {
        found_.clear();
        finder.find(stretch, found_);
        // Counting sort by start.
        starts_.assign(stretch.size() + 1, 0);
        for (const RepetitionRun& run : found_)
            ++starts_[run.begin + 1];
        for (std::size_t x = 1; x <= stretch.size(); ++x)
            starts_[x] += starts_[x - 1];
        runs_.resize(found_.size());
        for (const RepetitionRun& run : found_)
            runs_[starts_[run.begin]++] = run;
        next_ = 0;
        active_.clear();
    }

    // Runs of the stretch kept from an earlier scan of the same text.
    void load(std::span<const RepetitionRun> runs)
    {
        runs_.assign(runs.begin(), runs.end());
        next_ = 0;
        active_.clear();
    }

    std::span<const RepetitionRun> runs() const { return runs_; }

    // Positions must be asked for in increasing order.
    const std::vector<RepetitionRun>& at(std::size_t x)
    {
        for (; next_ < runs_.size() && runs_[next_].begin <= x; ++next_)
            active_.push_back(runs_[next_]);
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

private:
    std::vector<RepetitionRun> found_;
    std::vector<std::size_t> starts_;
    std::vector<RepetitionRun> runs_;
    std::vector<RepetitionRun> active_;
    std::size_t next_ = 0;
};

// The fields of a stretch that a scan keeps while it works on it: the window
// may move its entries when it looks further ahead.
struct StretchSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool linked = false;

    std::size_t length() const { return end - begin; }
};

StretchSpan span_of(const Stretch* s)
{
    return s ? StretchSpan{s->begin, s->end, s->linked} : StretchSpan{};
}

// Minimum counts above this are first checked against the number of
// syllables in the whole text, which no count can exceed.
constexpr std::uint64_t LARGE_COUNT = 64;

constexpr std::size_t UNLIMITED = SIZE_MAX;

enum class Verdict { matched, none, over_budget };

// Takes `work` from `budget`, or empties it and returns false.
inline bool spend(std::size_t& budget, std::size_t work)
{
    if (work > budget) {
        budget = 0;
        return false;
    }
    budget -= work;
    return true;
}

class SpacedScan {
public:
    SpacedScan(std::u16string_view text, std::uint64_t min_count, const ScanOptions& options,
               std::u16string& out, PassMemo* memo)
        : text_(text)
        , s_(text.data())
        , min_count_(min_count)
        , options_(options)
        , output_(text, out)
        , stretches_(text)
        , chains_(text, stretches_)
        , memo_(memo)
    {
        if (memo_)
            memo_->clear();
        // Back-to-back units need min_count * k <= length.
        for (std::size_t length = 0; length <= options_.direct_stretch_limit; ++length)
            k_high_.push_back(static_cast<std::size_t>(length / min_count_));
    }

    bool run()
    {
        // Occurrences are disjoint and hold a syllable each.
        if (min_count_ > LARGE_COUNT && count_syllables(text_) < min_count_)
            return false;
        RepeatCandidates candidates(text_, true);
        bool any = false;
        for (std::size_t p = 0;;) {
            const std::size_t c = candidates.next(p);
            if (c >= text_.size())
                break;
            any = true;
            std::size_t b = c;
            while (b > 0 && is_syllable(s_[b - 1]))
                --b;
            stretches_.restart(b);
            const StretchSpan stretch = span_of(stretches_.at(0));
            const StretchSpan next = stretch.linked ? span_of(stretches_.at(1)) : StretchSpan{};
            p = c;
            if (stretch.length() <= options_.direct_stretch_limit)
                scan_directly(stretch, next, p);
            else if (options_.direct_budget > 0)
                scan_long(stretch, next, p);
            else
                scan_with_runs(stretch, next, p);
        }
        if (memo_)
            memo_->complete(any);
        return output_.finish();
    }

private:
    // [p, r) = root^count, root primitive.
    struct Root {
        std::size_t length;
        std::size_t count;
    };

    // The longest unit whose count inside the stretch reaches the minimum,
    // and the end of the period-`unit` region from p (0 and 0: none).
    struct InStretch {
        std::size_t unit;
        std::size_t region_end;
    };

    void scan_directly(const StretchSpan& stretch, const StretchSpan& next, std::size_t& p)
    {
        std::size_t budget = UNLIMITED;
        while (p < stretch.end)
            try_directly(stretch, next, p, budget);
    }

    // A long stretch: directly while that stays cheap, then by its runs.
    void scan_long(const StretchSpan& stretch, const StretchSpan& next, std::size_t& p)
    {
        std::size_t budget = options_.direct_budget * stretch.length();
        while (p < stretch.end) {
            if (try_directly(stretch, next, p, budget) == Verdict::over_budget) {
                scan_with_runs(stretch, next, p);
                return;
            }
        }
    }

    // The rules at p, candidate by candidate, counting comparisons against
    // `budget`; p moves on past a match or by one.
    Verdict try_directly(const StretchSpan& stretch, const StretchSpan& next, std::size_t& p,
                         std::size_t& budget)
    {
        const std::size_t r = stretch.end;
        const std::size_t length = r - p;
        const char16_t first = s_[p];
        // A back-to-back unit of length k needs M * k <= length and
        // s[p + k] == s[p].
        const std::size_t k_high = length < k_high_.size()
                                       ? k_high_[length]
                                       : static_cast<std::size_t>(length / min_count_);
        bool maybe_in_stretch = false;
        std::size_t k = 1;
        for (; k <= k_high && !maybe_in_stretch; ++k)
            maybe_in_stretch = s_[p + k] == first;
        if (!spend(budget, k))
            return Verdict::over_budget;
        // Going on into the next stretch needs it to start like p does.
        const bool maybe_chain = stretch.linked && s_[next.begin] == first;
        if (!maybe_in_stretch && !maybe_chain) {
            ++p;
            return Verdict::none;
        }
        InStretch best{0, 0};
        for (k = k_high; maybe_in_stretch && k >= 1; --k) {
            const std::size_t l = extension(s_, p, p + k, r);
            if (!spend(budget, l + 1))
                return Verdict::over_budget;
            if (l >= (min_count_ - 1) * k) {
                best = {k, p + k + l};
                break;
            }
        }
        Root root{length, 1};
        std::size_t lead = 0;
        if (maybe_chain) {
            for (std::size_t q = 1; 2 * q <= length; ++q) {
                if (length % q != 0)
                    continue;
                const std::size_t l = extension(s_, p, p + q, r);
                if (!spend(budget, l + 1))
                    return Verdict::over_budget;
                if (l == length - q) {
                    root = {q, length / q};
                    break;
                }
            }
            if (!spend(budget, root.length + next.length()))
                return Verdict::over_budget;
            lead = direct_lead(next, p, root.length);
        }
        if (take(stretch, next, p, best, root, lead))
            return Verdict::matched;
        ++p;
        return Verdict::none;
    }

    void scan_with_runs(const StretchSpan& stretch, const StretchSpan& next, std::size_t& p)
    {
        const std::size_t b = stretch.begin;
        const std::size_t r = stretch.end;
        const std::size_t length = r - b;
        sweep_.prepare(text_.substr(b, length), finder_);
        if (memo_ && !output_.started())
            memo_->add(b, sweep_.runs());

        // With the next stretch T: the Z-function of T, a separator and this
        // stretch gives both how far each suffix here agrees with T and the
        // self-extensions of T.
        if (stretch.linked) {
            joined_.assign(s_ + next.begin, s_ + next.end);
            joined_.push_back(SEPARATOR);
            joined_.insert(joined_.end(), s_ + b, s_ + r);
            z_.resize(joined_.size());
            z_function(joined_.data(), joined_.size(), joined_.size(), z_.data());
        }

        while (p < r) {
            const std::size_t x = p - b;
            InStretch best{0, 0};
            Root root{length - x, 1};
            for (const RepetitionRun& run : sweep_.at(x)) {
                const std::size_t copies = (run.end - x) / run.period;
                if (copies >= min_count_) {
                    const std::size_t k = run.period * (copies / min_count_);
                    if (k > best.unit)
                        best = {k, b + run.end};
                }
                if (run.end == length && (length - x) % run.period == 0)
                    root = {run.period, (length - x) / run.period};
            }
            std::size_t lead = 0;
            if (stretch.linked && z_[next.length() + 1 + x] >= root.length)
                lead = root.length < next.length() ? 1 + z_[root.length] / root.length : 1;
            if (!take(stretch, next, p, best, root, lead))
                ++p;
        }
    }

    // Leading copies of s[p, p + q) at the start of the next stretch, found
    // directly; consecutive positions often ask about the same unit.
    std::size_t direct_lead(const StretchSpan& next, std::size_t p, std::size_t q)
    {
        if (q > next.length())
            return 0;
        if (lead_cache_ && lead_cache_->next_begin == next.begin && lead_cache_->unit_length == q &&
            text_.compare(lead_cache_->unit_begin, q, text_, p, q) == 0)
            return lead_cache_->copies;
        std::size_t copies = 0;
        if (text_.compare(next.begin, q, text_, p, q) == 0) {
            std::size_t y = q;
            while (y < next.length() && s_[next.begin + y] == s_[next.begin + y - q])
                ++y;
            copies = y / q;
        }
        lead_cache_ = LeadCache{next.begin, p, q, copies};
        return copies;
    }

    // Whether the unit of d roots from p reaches the minimum count.
    bool count_reaches(const StretchSpan& next, Root root, std::size_t lead, std::size_t d)
    {
        const std::uint64_t count = root.count / d + lead / d;
        if (count >= min_count_)
            return true;
        if (lead * root.length == next.length() && lead % d == 0 && next.linked)
            return chains_.reaches(2, d, min_count_ - count);
        return false;
    }

    // End of the last occurrence of the unit of d roots that fills [p, r).
    std::size_t chained_end(const StretchSpan& stretch, const StretchSpan& next, Root root,
                            std::size_t lead, std::size_t d)
    {
        const std::size_t copies = lead / d;
        if (copies == 0)
            return stretch.end;
        const std::size_t unit = d * root.length;
        const std::size_t end = next.begin + copies * unit;
        if (lead * root.length == next.length() && lead % d == 0 && next.linked)
            return chains_.last_end(2, d, unit, end);
        return end;
    }

    // Picks the winning unit at p, if any, and collapses its occurrences.
    // `lead` is the number of leading copies of the root in the next stretch
    // (0 when the stretch is not linked, or the next one starts otherwise).
    bool take(const StretchSpan& stretch, const StretchSpan& next, std::size_t& p, InStretch best,
              Root root, std::size_t lead)
    {
        const std::size_t r = stretch.end;
        std::size_t unit = best.unit;
        std::size_t roots = 0; // > 0: the unit fills [p, r) as `roots` roots each
        // Units that fill [p, r) exactly and go on into the next stretch. Any
        // of them reaching the count needs the single root to reach it.
        if (lead > 0 && count_reaches(next, root, lead, 1)) {
            const std::size_t d = largest_accepted_divisor(
                root.count, unit / root.length, std::min(lead, root.count),
                [&](std::size_t d) { return count_reaches(next, root, lead, d); });
            if (d > 0) {
                unit = d * root.length;
                roots = d;
            }
        }
        if (unit == 0)
            return false;
        // A unit from inside the stretch that fills [p, r) exactly goes on
        // into the next stretch as well.
        if (roots == 0 && lead > 0 && best.region_end == r && (r - p) % unit == 0)
            roots = unit / root.length;
        const std::size_t end = roots > 0 ? chained_end(stretch, next, root, lead, roots)
                                          : p + unit * ((best.region_end - p) / unit);
        output_.collapse(p, unit, end);
        forget_memo();
        p = end;
        return true;
    }

    void forget_memo()
    {
        if (memo_) {
            memo_->clear();
            memo_ = nullptr;
        }
    }

    struct LeadCache {
        std::size_t next_begin;
        std::size_t unit_begin;
        std::size_t unit_length;
        std::size_t copies;
    };

    std::u16string_view text_;
    const char16_t* s_;
    std::uint64_t min_count_;
    ScanOptions options_;
    Output output_;
    StretchWindow stretches_;
    SpacedChains chains_;
    std::vector<std::size_t> k_high_;
    RunFinder finder_;
    RunSweep sweep_;
    std::vector<char16_t> joined_;
    std::vector<std::size_t> z_;
    std::optional<LeadCache> lead_cache_;
    PassMemo* memo_;
};

class AdjacentScan {
public:
    AdjacentScan(std::u16string_view text, const ScanOptions& options, std::u16string& out,
                 const PassMemo* memo)
        : text_(text)
        , s_(text.data())
        , options_(options)
        , output_(text, out)
        , memo_(memo)
    {
    }

    bool run()
    {
        // Its candidates are among the first pass's.
        if (memo_ && memo_->is_complete() && !memo_->had_candidates())
            return false;
        RepeatCandidates candidates(text_, false);
        StretchWindow stretches(text_);
        for (std::size_t p = 0;;) {
            const std::size_t c = candidates.next(p);
            if (c >= text_.size())
                break;
            std::size_t b = c;
            while (b > 0 && is_syllable(s_[b - 1]))
                --b;
            stretches.restart(b);
            const StretchSpan stretch = span_of(stretches.at(0));
            p = c;
            // Two occurrences of two or more syllables need four of them.
            if (stretch.length() < 4)
                p = stretch.end;
            else if (stretch.length() <= options_.direct_stretch_limit)
                scan_directly(stretch, p);
            else if (options_.direct_budget > 0)
                scan_long(stretch, p);
            else
                scan_with_runs(stretch, p);
        }
        return output_.finish();
    }

private:
    void scan_directly(const StretchSpan& stretch, std::size_t& p)
    {
        std::size_t budget = UNLIMITED;
        while (p < stretch.end)
            try_directly(stretch, p, budget);
    }

    void scan_long(const StretchSpan& stretch, std::size_t& p)
    {
        std::size_t budget = options_.direct_budget * stretch.length();
        while (p < stretch.end) {
            if (try_directly(stretch, p, budget) == Verdict::over_budget) {
                scan_with_runs(stretch, p);
                return;
            }
        }
    }

    Verdict try_directly(const StretchSpan& stretch, std::size_t& p, std::size_t& budget)
    {
        const std::size_t r = stretch.end;
        const std::size_t length = r - p;
        // Two occurrences of two or more syllables need four of them.
        if (length < 4) {
            p = r;
            return Verdict::none;
        }
        const char16_t first = s_[p];
        bool maybe = false;
        std::size_t k = 2;
        for (; 2 * k <= length && !maybe; ++k)
            maybe = s_[p + k] == first;
        if (!spend(budget, k))
            return Verdict::over_budget;
        if (maybe) {
            for (k = length / 2; k >= 2; --k) {
                const std::size_t l = extension(s_, p, p + k, r);
                if (!spend(budget, l + 1))
                    return Verdict::over_budget;
                if (l >= k) {
                    const std::size_t end = p + k * (1 + l / k);
                    output_.collapse(p, k, end);
                    p = end;
                    return Verdict::matched;
                }
            }
        }
        ++p;
        return Verdict::none;
    }

    void scan_with_runs(const StretchSpan& stretch, std::size_t& p)
    {
        const std::size_t b = stretch.begin;
        const std::size_t r = stretch.end;
        std::span<const RepetitionRun> kept;
        if (memo_ && memo_->is_complete() && memo_->find(b, kept))
            sweep_.load(kept);
        else
            sweep_.prepare(text_.substr(b, r - b), finder_);
        while (p < r) {
            const std::size_t x = p - b;
            std::size_t unit = 0;
            std::size_t region_end = 0;
            for (const RepetitionRun& run : sweep_.at(x)) {
                const std::size_t k = run.period * (((run.end - x) / run.period) / 2);
                if (k >= 2 && k > unit) {
                    unit = k;
                    region_end = b + run.end;
                }
            }
            if (unit == 0) {
                ++p;
                continue;
            }
            const std::size_t end = p + unit * ((region_end - p) / unit);
            output_.collapse(p, unit, end);
            p = end;
        }
    }

    std::u16string_view text_;
    const char16_t* s_;
    ScanOptions options_;
    Output output_;
    RunFinder finder_;
    RunSweep sweep_;
    const PassMemo* memo_;
};

} // namespace

void PassMemo::clear()
{
    entries_.clear();
    runs_.clear();
    next_ = 0;
    had_candidates_ = false;
    complete_ = false;
}

void PassMemo::complete(bool had_candidates)
{
    had_candidates_ = had_candidates;
    complete_ = true;
}

void PassMemo::add(std::size_t stretch_begin, std::span<const RepetitionRun> runs)
{
    entries_.push_back({stretch_begin, runs_.size(), runs.size()});
    runs_.insert(runs_.end(), runs.begin(), runs.end());
}

bool PassMemo::find(std::size_t stretch_begin, std::span<const RepetitionRun>& runs) const
{
    while (next_ < entries_.size() && entries_[next_].stretch_begin < stretch_begin)
        ++next_;
    if (next_ == entries_.size() || entries_[next_].stretch_begin != stretch_begin)
        return false;
    const Entry& entry = entries_[next_];
    runs = std::span<const RepetitionRun>(runs_).subspan(entry.first, entry.count);
    return true;
}

bool collapse_spaced_repeats(std::u16string_view text, std::uint64_t min_count, std::u16string& out,
                             const ScanOptions& options, PassMemo* memo)
{
    return SpacedScan(text, std::max<std::uint64_t>(min_count, 2), options, out, memo).run();
}

bool collapse_adjacent_repeats(std::u16string_view text, std::u16string& out,
                               const ScanOptions& options, const PassMemo* memo)
{
    return AdjacentScan(text, options, out, memo).run();
}

} // namespace hangul
