// The Hangul repeat filter's engine, over a text in either encoding: the two
// passes as one scan driven by their rules, giving the result as the spans
// of the text that it keeps. The filter only ever deletes: a match keeps its
// first occurrence and drops the rest, so the result is a sequence of spans
// of the input, in order.
#pragma once

#include "encoded_text.h"
#include "hangul_repeat_rules.h"
#include "kept_spans.h"
#include "scan_settings.h"

#include <vector>

namespace quintara::hangul {

// Both passes with `min_repeats` (below 1 behaves as 1). The spans of the
// text outside every cut, the result, are handed to `keep` in order as the
// scan goes, each once both passes are past it, so that a caller copies text
// that is still in the cache; the first begins at 0 (a match keeps its first
// occurrence), the others later. Returns false, having handed on nothing,
// when the text comes back unchanged.
bool filter_kept(const EncodedText& text, int min_repeats, KeepSpan keep,
                 const ScanSettings& settings = {});

// Both passes, as filter_kept, with the kept spans gathered in `kept` (left
// empty when the text comes back unchanged); their concatenation is the
// result.
bool filter_spans(const EncodedText& text, int min_repeats, std::vector<TextSpan>& kept,
                  const ScanSettings& settings = {});

// One pass on its own, by `rules` (min_count 2 or more), as filter_spans.
bool pass_spans(const EncodedText& text, const PassRules& rules, std::vector<TextSpan>& kept,
                const ScanSettings& settings = {});

} // namespace quintara::hangul
