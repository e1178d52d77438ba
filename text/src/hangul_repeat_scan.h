// The Hangul repeat filter's engine, over a text in either encoding: the two
// passes as one scan driven by their rules, giving the result as the spans
// of the text that it keeps. The filter only ever deletes: a match keeps its
// first occurrence and drops the rest, so the result is a sequence of spans
// of the input, in order.
#pragma once

#include "encoded_text.h"
#include "hangul_repeat_rules.h"
#include "repetition_runs.h"

#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

namespace quintara::hangul {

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
    // The kept spans are handed on at most once per this many code units
    // of text, 16 KB of UTF-16 that the cache still holds (2,048 and 32,768
    // took the same time); tests lower it to hand them on at every stretch.
    std::size_t release_span = 8192;
    // Comparisons per syllable that the search for runs from Lyndon roots
    // may spend before it leaves a stretch to Main-Lorentz; tests set 0 to
    // take every stretch's runs from Main-Lorentz.
    std::size_t lyndon_budget = RunFinder::LYNDON_BUDGET;
};

// Offsets in the text's code units.
struct TextSpan {
    std::size_t begin;
    std::size_t end;
};

class KeepSpan;

// What KeepSpan refers to: anything called with a TextSpan but KeepSpan
// itself, which is copied as it is.
template <typename F>
concept SpanCallable =
    std::is_invocable_v<F&, TextSpan> && !std::is_same_v<std::remove_cvref_t<F>, KeepSpan>;

// A callable that takes the spans the filter keeps, in order, seen through
// a reference: a caller's lambda is handed on without being copied or
// allocated.
class KeepSpan {
public:
    template <SpanCallable F>
    KeepSpan(F&& keep)
        : object_(const_cast<void*>(static_cast<const void*>(std::addressof(keep))))
        , call_([](void* object, TextSpan span) {
            (*static_cast<std::remove_reference_t<F>*>(object))(span);
        })
    {
    }

    void operator()(TextSpan span) const { call_(object_, span); }

private:
    void* object_;
    void (*call_)(void*, TextSpan);
};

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
