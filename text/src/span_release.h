// The span release: the cuts of both passes, each list in order, handed on
// as the kept spans between them whenever the scan reaches a point that no
// later cut reaches back across. The result is then copied while its text is
// still in the cache, and the lists stay short (the filter benchmark's
// --release-span switch shows the difference).
#pragma once

#include "kept_spans.h"
#include "work_counts.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace quintara::hangul {

// A range of input offsets that a match drops.
using Cut = TextSpan;

class CutRelease {
public:
    explicit CutRelease(KeepSpan keep)
        : keep_(keep)
    {
    }

    std::vector<Cut> first;
    std::vector<Cut> second;

    // Hands on the kept spans up to the last cut and empties the lists: no
    // later cut begins before the end of the text they cover. Before many
    // spans, the target is told how many follow (with the one that finish
    // may add), counted by a first walk over the cuts.
    void release()
    {
        count_work(WorkStage::release, 1 + first.size() + second.size());
        if (first.size() + second.size() >= COUNTED_SPANS) {
            std::size_t spans = 0;
            drop_cuts(at_, [&](TextSpan) { ++spans; });
            count_work(WorkStage::release, first.size() + second.size());
            keep_(SpanCount{.most = spans + 1});
        }
        at_ = drop_cuts(at_, keep_);
        first.clear();
        second.clear();
    }

    // Hands on the rest of a text of `size` code units; false when nothing
    // was cut, and then nothing was handed on. Every cut begins after the
    // first occurrence it keeps, past offset 0, so at_ is still 0 exactly
    // when nothing was cut.
    bool finish(std::size_t size)
    {
        release();
        if (at_ == 0)
            return false;
        if (at_ < size)
            keep_({at_, size});
        return true;
    }

private:
    // Lists of at least this many cuts have their spans counted first.
    static constexpr std::size_t COUNTED_SPANS = 4096;

    // The spans between the cuts of both lists, from `at` on, handed to
    // `keep`; returns where the span not yet handed on starts. A
    // second-pass cut may take in first-pass cuts, so spans start after the
    // furthest end so far.
    template <typename Keep> std::size_t drop_cuts(std::size_t at, const Keep& keep) const
    {
        std::size_t i = 0;
        std::size_t j = 0;
        while (i < first.size() || j < second.size()) {
            const Cut& cut =
                j == second.size() || (i < first.size() && first[i].begin <= second[j].begin)
                    ? first[i++]
                    : second[j++];
            if (cut.begin > at)
                keep(TextSpan{.begin = at, .end = cut.begin});
            at = std::max(at, cut.end);
        }
        return at;
    }

    KeepSpan keep_;
    // Where the span not yet handed on starts.
    std::size_t at_ = 0;
};

} // namespace quintara::hangul
