// The probes of Main-Lorentz's long-period crossings; see repeat_probes.h.
//
// The probes' hashes go in an open-addressed table 32 times their number, so
// that at nearly every position of the string the slot looked at is empty and
// the branch is predictable. Probes with the same hash are chained; a probe
// whose crossing is marked leaves its chain, so it is walked past only while
// the positions that share its hash lie outside its segment or at its own
// place, which the budget bounds.
#include "repeat_probes.h"

#include <algorithm>
#include <bit>

namespace quintara::hangul {

namespace {

constexpr std::uint64_t BASE = 0x9E3779B97F4A7C15ULL;
constexpr std::uint32_t NONE = UINT32_MAX;

std::uint64_t hash_of(const char16_t* x, std::size_t h)
{
    std::uint64_t value = 0;
    for (std::size_t t = 0; t < h; ++t)
        value = value * BASE + x[t];
    return value;
}

} // namespace

std::size_t crossings_with_repeats(std::u16string_view s, std::size_t h,
                                   const std::vector<Crossing>& crossings,
                                   std::vector<std::uint8_t>& may_report, std::size_t budget)
{
    may_report.assign(crossings.size(), 0);
    const std::size_t n = s.size();
    const std::size_t probes = 2 * crossings.size();
    if (probes == 0 || h == 0 || n < h || probes >= NONE) {
        may_report.assign(crossings.size(), 1);
        return 0;
    }
    const char16_t* x = s.data();
    const unsigned bits = static_cast<unsigned>(std::bit_width(32 * probes - 1));
    const std::size_t mask = (std::size_t{1} << bits) - 1;
    const auto slot_of = [bits](std::uint64_t value) {
        return static_cast<std::size_t>((value * 0xD6E8FEB86659FD93ULL) >> (64 - bits));
    };
    // A slot stays taken once its chain is emptied, so that the slots
    // probed past it for other hashes are still reached.
    std::vector<std::uint8_t> slot_taken(mask + 1, 0);
    std::vector<std::uint64_t> slot_hash(mask + 1);
    std::vector<std::uint32_t> slot_head(mask + 1, NONE);
    std::vector<std::uint32_t> next(probes, NONE);
    std::size_t steps = probes * h;
    // Probe 2c is the h code units before crossing c's mid, 2c + 1 those
    // from it.
    const auto own_place = [&](std::size_t q) {
        return crossings[q / 2].mid - (q % 2 == 0 ? h : 0);
    };
    for (std::size_t q = probes; q-- > 0;) {
        const std::uint64_t value = hash_of(x + own_place(q), h);
        std::size_t slot = slot_of(value);
        while (slot_taken[slot] != 0 && slot_hash[slot] != value)
            slot = (slot + 1) & mask;
        slot_taken[slot] = 1;
        slot_hash[slot] = value;
        next[q] = slot_head[slot];
        slot_head[slot] = static_cast<std::uint32_t>(q);
    }

    std::uint64_t top = 1; // BASE^(h - 1)
    for (std::size_t t = 1; t < h; ++t)
        top *= BASE;
    std::uint64_t value = hash_of(x, h);
    std::size_t walked = 0;
    for (std::size_t i = 0;; ++i) {
        for (std::size_t slot = slot_of(value); slot_taken[slot] != 0; slot = (slot + 1) & mask) {
            if (slot_hash[slot] != value)
                continue;
            // The chain of probes with this hash; those whose crossing is
            // marked are unlinked as they are met.
            std::uint32_t* link = &slot_head[slot];
            while (*link != NONE) {
                const std::uint32_t q = *link;
                const Crossing& c = crossings[q / 2];
                if (may_report[q / 2] != 0) {
                    *link = next[q];
                    continue;
                }
                if (i != own_place(q) && i >= c.l && i + h <= c.r) {
                    may_report[q / 2] = 1;
                    *link = next[q];
                    continue;
                }
                link = &next[q];
                if (++walked > budget) {
                    std::fill(may_report.begin(), may_report.end(), std::uint8_t{1});
                    return steps + n + walked;
                }
            }
            break;
        }
        if (i + h >= n)
            break;
        value = (value - x[i] * top) * BASE + x[i + h];
    }
    return steps + n + walked;
}

} // namespace quintara::hangul
