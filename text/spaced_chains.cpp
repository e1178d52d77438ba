// Chains of stretches. `reaches` walks a few stretches directly, which is all
// that ordinary text needs, and falls back on the memoised totals when a chain
// is long.
#include "spaced_chains.h"

#include "primitive_root.h"

namespace hangul {

namespace {

// Stretches walked directly before the memoised totals take over.
constexpr std::size_t DIRECT_STEPS = 16;

} // namespace

SpacedChains::SpacedChains(std::u16string_view text, StretchWindow& stretches)
    : text_(text)
    , stretches_(stretches)
{
}

std::size_t SpacedChains::root_length(std::size_t j)
{
    Stretch& s = *stretches_.at(j);
    if (s.root_length == 0)
        s.root_length = primitive_root_length(text_.substr(s.begin, s.length()), scratch_);
    return s.root_length;
}

std::size_t SpacedChains::lead(std::size_t j)
{
    const std::size_t q = root_length(j - 1);
    const std::size_t root = stretches_.at(j - 1)->begin;
    Stretch& s = *stretches_.at(j);
    if (!s.lead_known) {
        std::size_t copies = 0;
        if (q <= s.length() && text_.compare(s.begin, q, text_, root, q) == 0) {
            std::size_t x = q;
            while (x < s.length() && text_[s.begin + x] == text_[s.begin + x - q])
                ++x;
            copies = x / q;
        }
        s.lead = copies;
        s.lead_known = true;
    }
    return s.lead;
}

bool SpacedChains::continues(std::size_t j, std::size_t d)
{
    const std::size_t copies = lead(j);
    const std::size_t q = root_length(j - 1);
    const Stretch& s = *stretches_.at(j);
    return s.linked && copies % d == 0 && copies * q == s.length();
}

bool SpacedChains::reaches(std::size_t j, std::size_t d, std::uint64_t need)
{
    std::uint64_t sum = 0;
    for (std::size_t step = 0; step < DIRECT_STEPS; ++step) {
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
// known, then written back along the path. Totals are kept by the position
// where a stretch starts, so they outlive a restart of the window.
std::uint64_t SpacedChains::total(std::size_t j, std::size_t d)
{
    path_.clear();
    std::uint64_t tail = 0;
    for (std::size_t x = j;; ++x) {
        const auto known = totals_.find({stretches_.at(x)->begin, d});
        if (known != totals_.end()) {
            tail = known->second;
            break;
        }
        path_.push_back(x);
        if (!continues(x, d))
            break;
    }
    for (auto it = path_.rbegin(); it != path_.rend(); ++it) {
        tail += lead(*it) / d;
        totals_.emplace(std::make_pair(stretches_.at(*it)->begin, d), tail);
    }
    return tail;
}

std::size_t SpacedChains::last_end(std::size_t j, std::size_t d, std::size_t unit_length,
                                   std::size_t before)
{
    std::size_t end = before;
    for (;; ++j) {
        const std::size_t copies = lead(j) / d;
        if (copies == 0)
            return end;
        end = stretches_.at(j)->begin + copies * unit_length;
        if (!continues(j, d))
            return end;
    }
}

} // namespace hangul
