// Chains: occurrences of a unit that go on across whitespace into the
// following stretches, in the first pass. A unit u = v^d (v primitive) that
// exactly fills the end of one stretch goes on into the next: that stretch
// gives its leading copies of u (its lead), and the count passes beyond it
// only when the stretch is exactly a power of u and linked to the next.
#pragma once

#include "syllable_stretches.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quintara::hangul {

class SpacedChains {
public:
    explicit SpacedChains(StretchWindow& stretches)
        : stretches_(stretches)
    {
    }

    // The window was restarted: its stretch numbers mean other stretches.
    // (When it slides, the facts stay with their stretches.)
    void restart()
    {
        facts_.clear();
        totals_.clear();
    }

    // Below, j > 0 names a stretch that stretch j - 1 is linked to, and d
    // counts copies of the primitive root of stretch j - 1 in a unit.

    // Leading copies, at the start of stretch j, of the primitive root of
    // stretch j - 1.
    std::size_t lead(std::size_t j);

    // Whether the count for a unit of d roots passes beyond stretch j.
    bool continues(std::size_t j, std::size_t d);

    // Whether the occurrences counted from stretch j on, for a unit of d
    // roots, number at least `need`.
    bool reaches(std::size_t j, std::size_t d, std::uint64_t need);

    // Text offset of the end of the last occurrence counted from stretch j
    // on, for a unit of d roots and `unit_length` syllables; `before` when
    // stretch j has none.
    std::size_t last_end(std::size_t j, std::size_t d, std::size_t unit_length, std::size_t before);

private:
    // Each stretch's root and lead, worked out once per window: a position
    // asks about the same stretches several times (its count, whether the
    // chain goes on, where it ends), and its neighbours ask again. On 20,000
    // code units of single syllables in chains of 1,500 the filter took 5.9 ms
    // with them and 11.6 ms without, on transcript-like Korean 5.1 ms and
    // 6.1 ms, in one run here.
    struct Facts {
        std::size_t root_length = 0; // 0 until known
        std::size_t lead = 0;
        bool lead_known = false;
        bool total_known = false;
        // The count from this stretch on for a unit of one root.
        std::uint64_t total = 0;
    };

    Facts& facts(std::size_t j)
    {
        const std::size_t i = stretches_.found_index(j);
        if (facts_.size() <= i)
            facts_.resize(i + 1);
        return facts_[i];
    }
    std::size_t root_length(std::size_t j);
    std::uint64_t total(std::size_t j, std::size_t d);

    struct KeyHash {
        std::size_t operator()(const std::pair<std::size_t, std::size_t>& key) const
        {
            return std::hash<std::size_t>()(key.first * 0x9E3779B97F4A7C15ull ^ key.second);
        }
    };

    StretchWindow& stretches_;
    // By StretchWindow::found_index.
    std::vector<Facts> facts_;
    // By found index and number of roots, for more than one root.
    std::vector<std::size_t> scratch_;
    std::vector<std::size_t> path_;
    std::unordered_map<std::pair<std::size_t, std::size_t>, std::uint64_t, KeyHash> totals_;
};

} // namespace quintara::hangul
