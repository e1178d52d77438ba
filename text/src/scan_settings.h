// The scan's settings: where it switches between its strategies and which
// fast paths it takes. The defaults are the product's; the tests and the
// filter benchmark change them.
#pragma once

#include "repetition_runs.h"

#include <cstddef>

namespace quintara::hangul {

// The filter benchmark sets each field from its command line
// (--direct-stretch-limit=N, --direct-budget=N, --no-vector-prefilter,
// --no-judged-space-runs, --no-literal-short-rests, --release-span=N,
// --lyndon-budget=N, --runs-window=N), which
// shows what each default saves and on which inputs.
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
    // In UTF-8, a stretch end before whitespace other than one ASCII byte
    // flags the syllables before it only where the whitespace can end at a
    // syllable; off, every such end flags them, also before a Latin word, a
    // digit or a blank line. The filter benchmark's subtitles_srt_utf8 and
    // korean_english_utf8 show what it spares.
    bool judge_space_runs = true;
    // Positions whose rest of the stretch is short are answered by the
    // literal strategy first; off, every position goes to the direct scan or
    // the runs.
    bool literal_short_rests = true;
    // The kept spans are handed on at most once per this many code units
    // of text, 16 KB of UTF-16 that the cache still holds; tests lower it to
    // hand them on at every stretch.
    std::size_t release_span = 8192;
    // Comparisons per syllable that the search for runs from Lyndon roots
    // may spend before it leaves a stretch to Main-Lorentz; tests set 0 to
    // take every stretch's runs from Main-Lorentz.
    std::size_t lyndon_budget = RunFinder::LYNDON_BUDGET;
    // A stretch longer than four times this many syllables has its runs
    // found and swept window by window, each window owning this many
    // starts (windowed_runs.h), so that its memory is that of a window;
    // shorter ones have all their runs found at once, which the second
    // pass can then take back. Tests lower it to force many windows.
    std::size_t runs_window = std::size_t{1} << 18;
};

} // namespace quintara::hangul
