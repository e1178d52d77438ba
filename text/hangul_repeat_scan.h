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

// Both passes with `min_repeats` (below 1 behaves as 1). Returns false and
// leaves `kept` empty when the text comes back unchanged; otherwise `kept`
// holds the spans whose concatenation is the result.
bool filter_spans(const EncodedText& text, int min_repeats, std::vector<TextSpan>& kept,
                  const ScanSettings& settings = {});

// One pass on its own, by `rules` (min_count 2 or more), as filter_spans.
bool pass_spans(const EncodedText& text, const PassRules& rules, std::vector<TextSpan>& kept,
                const ScanSettings& settings = {});

} // namespace hangul
