// From the facts at a position to its answer. A unit that stays inside the
// stretch is the facts' best; a unit that fills the rest of the stretch
// exactly, root^d, may go on across whitespace, and its count is root.count/d
// in this stretch plus lead/d in the next plus what the chain adds beyond.
// The longest unit that reaches the minimum wins.
#include "stretch_answer.h"

#include "spaced_chains.h"
#include "work_counts.h"

#include <algorithm>
#include <cmath>

namespace quintara::hangul {

namespace {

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
        for (std::size_t d = high; d > low; --d) {
            count_work(WorkStage::chains, 1);
            if (t % d == 0 && accept(d))
                return d;
        }
        return 0;
    }
    for (std::size_t i = 1; i <= root; ++i) {
        count_work(WorkStage::chains, 1);
        if (t % i != 0)
            continue;
        const std::size_t d = t / i;
        if (d <= low)
            return 0;
        if (d <= high && accept(d))
            return d;
    }
    for (std::size_t i = root; i >= 1; --i) {
        count_work(WorkStage::chains, 1);
        if (t % i != 0 || i * i == t)
            continue;
        if (i <= low)
            return 0;
        if (i <= high && accept(i))
            return i;
    }
    return 0;
}

// The next stretch is exactly the unit of d roots repeated, so the count
// goes on into the stretch after it.
bool chain_goes_on(const StretchContext& s, const PositionFacts& f, std::size_t d)
{
    return s.next_linked && f.lead % d == 0 && f.lead * f.root.length == s.next_codes.size();
}

// Whether the unit of d roots from the position reaches the minimum count.
bool count_reaches(const StretchContext& s, const PositionFacts& f, std::size_t d)
{
    const std::uint64_t count = f.root.count / d + f.lead / d;
    if (count >= s.rules.min_count)
        return true;
    return chain_goes_on(s, f, d) && s.chains->reaches(2, d, s.rules.min_count - count);
}

// Offset of the end of the last occurrence of the unit of d roots.
std::size_t chained_end(const StretchContext& s, const PositionFacts& f, std::size_t d)
{
    const std::size_t copies = f.lead / d;
    if (copies == 0)
        return s.offset(s.codes.size());
    const std::size_t unit = d * f.root.length;
    const std::size_t end = s.next_begin + s.width * copies * unit;
    if (chain_goes_on(s, f, d))
        return s.chains->last_end(2, d, unit, end);
    return end;
}

} // namespace

Answer choose_unit(const StretchContext& s, std::size_t x, const PositionFacts& f)
{
    const std::size_t length = s.codes.size();
    std::size_t unit = f.best.unit;
    std::size_t roots = 0; // > 0: the unit fills [x, length) as `roots` roots
    // Units that fill the rest exactly and go on into the next stretch. Any
    // of them reaching the count needs the single root to reach it.
    if (f.lead > 0 && count_reaches(s, f, 1)) {
        const std::size_t d = largest_accepted_divisor(
            f.root.count, unit / f.root.length, std::min(f.lead, f.root.count), [&](std::size_t d) {
                return d * f.root.length >= s.rules.shortest_unit && count_reaches(s, f, d);
            });
        if (d > 0) {
            unit = d * f.root.length;
            roots = d;
        }
    }
    if (unit == 0)
        return {};
    // A unit from inside the stretch that fills the rest exactly goes on into
    // the next stretch as well.
    if (roots == 0 && f.lead > 0 && f.best.region_end == length && (length - x) % unit == 0)
        roots = unit / f.root.length;
    if (roots > 0)
        return {.unit = unit, .end = chained_end(s, f, roots)};
    return {.unit = unit, .end = s.offset(x + unit * ((f.best.region_end - x) / unit))};
}

} // namespace quintara::hangul
