// The direct strategy. Inside the stretch a unit of length k shorter than the
// rest is followed by syllables, so its count goes on back to back and is
// 1 + LCE(x, x + k) / k, LCE being the longest common extension inside the
// stretch; the first k from the top whose count reaches the minimum is the
// best. A unit that fills the rest exactly is a power of the rest's
// primitive root, found as the smallest q dividing the rest's length with
// LCE(x, x + q) = length - q; its lead in the next stretch is counted
// directly.
#include "direct_scan.h"

#include "z_function.h"

namespace quintara::hangul {

namespace {

// Longest common extension of s[x..) and s[y..), x < y: the Z-function's
// extension of s[x..) against itself shifted by y - x.
inline std::size_t extension(std::u16string_view s, std::size_t x, std::size_t y)
{
    return extend(s.data() + x, s.size() - x, y - x, 0);
}

// Leading copies of s[x, x + q) at the start of `next`.
std::size_t leading_copies(std::u16string_view s, std::size_t x, std::size_t q,
                           std::u16string_view next)
{
    if (q > next.size() || next.substr(0, q) != s.substr(x, q))
        return 0;
    std::size_t y = q;
    while (y < next.size() && next[y] == next[y - q])
        ++y;
    return y / q;
}

} // namespace

std::optional<Answer> direct_answer(const StretchContext& stretch, std::size_t x,
                                    WorkBudget& budget)
{
    const std::u16string_view s = stretch.codes;
    const std::size_t length = s.size() - x;
    const std::uint64_t min_count = stretch.rules.min_count;
    const std::size_t shortest = stretch.rules.shortest_unit;
    const char16_t first = s[x];
    // A back-to-back unit of length k needs min_count * k <= length and
    // s[x + k] == s[x].
    const std::size_t k_high = static_cast<std::size_t>(length / min_count);
    bool maybe_in_stretch = false;
    std::size_t k = shortest;
    for (; k <= k_high && !maybe_in_stretch; ++k)
        maybe_in_stretch = s[x + k] == first;
    budget.charge(k);
    // Going on into the next stretch needs it to start as x does.
    const bool maybe_chain = stretch.has_next() && stretch.next_codes[0] == first;
    PositionFacts facts{.best = {}, .root = {.length = length, .count = 1}, .lead = 0};
    if (!maybe_in_stretch && !maybe_chain)
        return budget.spent() ? std::nullopt : std::optional<Answer>(Answer{});

    for (k = k_high; maybe_in_stretch && k >= shortest && !budget.spent(); --k) {
        const std::size_t l = extension(s, x, x + k);
        budget.charge(l + 1);
        if (l >= (min_count - 1) * k) {
            facts.best = {k, x + k + l};
            break;
        }
    }
    if (maybe_chain) {
        // Every length tried is charged, a divisor or not: the search for
        // the root would otherwise be free, and quadratic over a stretch.
        for (std::size_t q = 1; 2 * q <= length && !budget.spent(); ++q) {
            budget.charge(1);
            if (length % q != 0)
                continue;
            const std::size_t l = extension(s, x, x + q);
            budget.charge(l + 1);
            if (l == length - q) {
                facts.root = {q, length / q};
                break;
            }
        }
        facts.lead = leading_copies(s, x, facts.root.length, stretch.next_codes);
        const std::size_t read = facts.root.length + facts.lead * facts.root.length + 1;
        budget.charge(read);
    }
    if (budget.spent())
        return std::nullopt;
    return choose_unit(stretch, x, facts);
}

} // namespace quintara::hangul
