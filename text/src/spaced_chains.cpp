// Chains of stretches. `reaches` walks a few stretches directly, which is all
// that ordinary text needs, and falls back on memoised totals when a chain is
// long. The totals keep a chain of m equal stretches linear for every minimum
// count: without them each position of the chain walks the rest of it. On
// 20,000 code units of single syllables in chains of 1,500 (min_repeats
// 1,559) the filter took 6 to 12 ms with them and 200 ms without, in one run
// here.
#include "spaced_chains.h"

#include "primitive_root.h"
#include "work_counts.h"

#include <algorithm>

namespace quintara::hangul {

namespace {

// Stretches walked directly before the memoised totals take over.
constexpr std::size_t DIRECT_STEPS = 16;

} // namespace

std::size_t SpacedChains::root_length(std::size_t j)
{
    stretches_.at(j);
    if (facts(j).root_length == 0) {
        facts(j).root_length = primitive_root_length(stretches_.codes(j), scratch_);
        count_work(WorkStage::chains, 2 * stretches_.length(j));
    }
    return facts(j).root_length;
}

std::size_t SpacedChains::lead(std::size_t j)
{
    if (facts(j).lead_known)
        return facts(j).lead;
    const std::size_t q = root_length(j - 1);
    stretches_.at(j);
    const std::u16string_view root = stretches_.codes(j - 1).substr(0, q);
    const std::u16string_view s = stretches_.codes(j);
    std::size_t copies = 0;
    if (q <= s.size() && s.substr(0, q) == root) {
        std::size_t x = q;
        while (x < s.size() && s[x] == s[x - q])
            ++x;
        copies = x / q;
    }
    count_work(WorkStage::chains, 1 + std::min(q, s.size()) + copies * q);
    facts(j).lead = copies;
    facts(j).lead_known = true;
    return copies;
}

bool SpacedChains::continues(std::size_t j, std::size_t d)
{
    const std::size_t copies = lead(j);
    const std::size_t q = root_length(j - 1);
    const Stretch& s = *stretches_.at(j);
    return s.linked && copies % d == 0 && copies * q == stretches_.length(j);
}

bool SpacedChains::reaches(std::size_t j, std::size_t d, std::uint64_t need)
{
    // Along a long chain the positions after the first find its total known.
    stretches_.at(j);
    if (d == 1 && facts(j).total_known)
        return facts(j).total >= need;
    std::uint64_t sum = 0;
    for (std::size_t step = 0; step < DIRECT_STEPS; ++step) {
        count_work(WorkStage::chains, 1);
        sum += lead(j) / d;
        if (sum >= need)
            return true;
        if (!continues(j, d))
            return false;
        ++j;
    }
    return sum + total(j, d) >= need;
}

// The whole count from stretch j on, walked to the first stretch already
// known, then written back along the path. The totals of single roots, which
// every count asks for, stay with the stretches' facts; those of several
// roots, asked for only where a match is chosen, in a map. A stretch is in
// one window only, so neither has to outlive a restart.
std::uint64_t SpacedChains::total(std::size_t j, std::size_t d)
{
    const auto known = [&](std::size_t x) -> std::uint64_t* {
        if (d == 1) {
            Facts& f = facts(x);
            return f.total_known ? &f.total : nullptr;
        }
        const auto found = totals_.find({stretches_.found_index(x), d});
        return found == totals_.end() ? nullptr : &found->second;
    };
    path_.clear();
    std::uint64_t tail = 0;
    for (std::size_t x = j;; ++x) {
        stretches_.at(x);
        if (const std::uint64_t* total = known(x)) {
            tail = *total;
            break;
        }
        path_.push_back(x);
        count_work(WorkStage::chains, 2);
        if (!continues(x, d))
            break;
    }
    for (auto it = path_.rbegin(); it != path_.rend(); ++it) {
        tail += lead(*it) / d;
        if (d == 1) {
            facts(*it).total = tail;
            facts(*it).total_known = true;
        } else {
            totals_.emplace(std::make_pair(stretches_.found_index(*it), d), tail);
        }
    }
    return tail;
}

std::size_t SpacedChains::last_end(std::size_t j, std::size_t d, std::size_t unit_length,
                                   std::size_t before)
{
    const std::size_t width = stretches_.text().syllable_width();
    std::size_t end = before;
    for (;; ++j) {
        count_work(WorkStage::chains, 1);
        const std::size_t copies = lead(j) / d;
        if (copies == 0)
            return end;
        end = stretches_.at(j)->begin + width * copies * unit_length;
        if (!continues(j, d))
            return end;
    }
}

} // namespace quintara::hangul
