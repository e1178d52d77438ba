// The Hangul repeat filter's engine, over a text in either encoding: the two
// passes as one scan driven by their rules, giving the result as the spans
// of the text that it keeps. The filter only ever deletes: a match keeps its
// first occurrence and drops the rest, so the result is a sequence of spans
// of the input, in order.
#pragma once

#include "encoded_text.h"
#include "hangul_repeat_rules.h"

#include <cstddef>
#include <vector>

namespace hangul {

struct ScanSettings {
    // Stretches of syllables up to this length are scanned directly; longer
    // ones go through their runs. Tests lower it to drive every stretch
    // through the runs.
    std::size_t direct_stretch_limit = 40;
    // Longer stretches are first scanned directly under a budget of this
    // many comparisons per syllable, and go through their runs only when it
    // runs out; 0 sends them straight to their runs.
    std::size_t direct_budget = 4;
    // Candidate flags from the vector code (a superset of the exact flags),
    // or by the exact rule alone.
    bool vector_prefilter = true;
    // Positions whose rest of the stretch is short are answered by the
    // literal strategy first; off, every position goes to the direct scan or
    // the runs.
    bool literal_short_rests = true;
};

// Offsets in the text's code units.
struct TextSpan {
    std::size_t begin;
    std::size_t end;
};

// What both passes drop from a text: ranges of its offsets, each list
// sorted by start.
struct FilterCuts {
    std::vector<TextSpan> first;
    std::vector<TextSpan> second;

    bool empty() const { return first.empty() && second.empty(); }
};

// Both passes with `min_repeats` (below 1 behaves as 1). Returns false, with
// no cuts, when the text comes back unchanged.
bool filter_cuts(const EncodedText& text, int min_repeats, FilterCuts& cuts,
                 const ScanSettings& settings = {});

// The spans of [0, size) outside every cut, handed to `keep` in order: the
// result, without a list of them to allocate. On 2,000,000 code units of
// transcript-like Korean the UTF-16 front-end took 2.25 ms so and 2.37 ms
// through such a list of 13,000 spans, whose 256 KiB the allocator maps
// afresh at every call (165 page faults a call against 82), best of 300
// runs here.
template <typename Keep> void for_each_kept(std::size_t size, const FilterCuts& cuts, Keep keep)
{
    const std::vector<TextSpan>& a = cuts.first;
    const std::vector<TextSpan>& b = cuts.second;
    std::size_t at = 0;
    const auto drop = [&](const TextSpan& cut) {
        if (cut.begin > at)
            keep(TextSpan{at, cut.begin});
        at = cut.end > at ? cut.end : at;
    };
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() || j < b.size()) {
        if (j == b.size() || (i < a.size() && a[i].begin <= b[j].begin))
            drop(a[i++]);
        else
            drop(b[j++]);
    }
    if (at < size)
        keep(TextSpan{at, size});
}

// Both passes, as filter_cuts, with the kept spans gathered in `kept` (left
// empty when the text comes back unchanged); their concatenation is the
// result.
bool filter_spans(const EncodedText& text, int min_repeats, std::vector<TextSpan>& kept,
                  const ScanSettings& settings = {});

// One pass on its own, by `rules` (min_count 2 or more), as filter_spans.
bool pass_spans(const EncodedText& text, const PassRules& rules, std::vector<TextSpan>& kept,
                const ScanSettings& settings = {});

} // namespace hangul
