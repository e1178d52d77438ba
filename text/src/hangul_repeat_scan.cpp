// The Hangul repeat filter's scan.
//
// Two passes
// ----------
// The filter is two passes of one scan. The first collapses min_repeats + 1
// or more occurrences of a unit of one or more syllables, back to back or
// with whitespace between them; the second, on the first one's result, two
// or more back-to-back occurrences of a unit of two or more syllables. A
// PassRules value says which: whitespace allowed or not, the minimum count,
// the shortest unit. At each position p the scan asks which candidate unit,
// from the longest, first reaches the minimum count there and where its last
// occurrence ends (e); it keeps the unit once, cuts [p + unit, e) and goes
// on at e, or at p + 1 when nothing starts at p.
//
// Worked example, 정말말말정말 with min_repeats 2. First pass: at 정 no unit
// reaches three occurrences; at the first 말, 말 has three back to back, so
// 말말 after it is cut and the scan goes on at the second 정, where nothing
// more matches. Its result is 정말정말: the spans [0, 2) and [4, 6) of the
// input. Second pass: that stretch is assembled from the two spans, 정말
// has two back-to-back occurrences from its start, and the second one, which
// is input [4, 6), is cut. The result is the span [0, 2), 정말.
//
// Strategies
// ----------
// Each position is answered by one of three strategies, each in its own
// file, each answering "which unit wins here, and where does its match end":
// - the literal strategy (literal_scan.cpp) counts occurrences as the rules
//   are written, on the text itself, with nothing decoded or found ahead.
//   The first pass asks it first at a flagged position whose rest is at most
//   LITERAL_REST_LIMIT syllables, unless the window of stretches (below)
//   already holds that stretch; it gives up when a count still below the
//   minimum reaches LITERAL_COUNT_LIMIT. On transcript-like Korean it
//   answers nearly every start, a repeated word in a few comparisons, where
//   setting up the other two cost most of the filter's time;
// - the direct scan (direct_scan.cpp) tries the candidate units with
//   longest-common-extension comparisons. Stretches up to
//   direct_stretch_limit syllables, which is all ordinary text has, use it
//   alone. A longer stretch starts with it under a WorkBudget of
//   direct_budget comparisons per syllable, which text that repeats little
//   never exhausts;
// - the runs (runs_scan.cpp) take over where the budget runs out: the runs
//   of the stretch (in the second pass, of the rest of it) are found from
//   their Lyndon roots (lyndon_root_runs.cpp, linear in practice), or where
//   that search's own budget runs out by the Main-Lorentz divide and
//   conquer (main_lorentz_runs.cpp, with the Z-function of z_function.h
//   for the extensions across each split, O(L log L)), and swept left to
//   right.
// The last two answer a stretch from a position to its end and hand their
// facts to choose_unit (stretch_answer.cpp), which also follows a unit
// across whitespace into the next stretches (spaced_chains.cpp). The first
// pass below (FirstPass) and the scan of one stretch (stretch_scanner.cpp)
// apply the answers: they record the cuts and move the position.
//
// The first pass visits only the stretches that hold a flagged position of
// the candidate prefilter (repeat_candidates.cpp): vector code skips
// ordinary text 64 code units at a time, and each position it flags is
// checked by the exact rule, whether a second occurrence of some unit
// follows the first there; the literal strategy's own counts tell as much,
// so it takes the vector flags unchecked. When the window of stretches
// already holds the stretch of the next flagged position, it slides on to
// it, so that a chain of short stretches is found once. The second pass is
// given, as seeds, the positions where the first pass started on a stretch
// (for the literal strategy, where it counted a second occurrence): every
// stretch of the first pass's result where a second-pass match can start
// holds one, since it either holds a cut of the first pass or is an input
// stretch with a first-pass flag (what the second pass needs of a position
// is a part of what the first pass's flags test; a first pass that cannot
// match at all flags by the second pass's rules). A stretch of the result
// known to hold no back-to-back repeat needs none. The second pass runs
// right behind the first: it takes each seeded stretch of the first pass's
// result once the first pass is past it, in place when no cut touches it,
// else assembled from the spans of the input around the cuts; it scans it
// with its own rules and maps its cuts back to input offsets
// (second_pass.cpp). The result is
// the input minus both passes' cuts: neither pass writes the text out. At
// the start of a stretch that no cut reaches into, nothing before it can be
// cut any more once the second pass has taken the seeds before it, and the
// spans kept so far are handed on to the caller (span_release.h).
//
// Encodings
// ---------
// The scan sees the text through EncodedText (encoded_text.h), UTF-16 code
// units or UTF-8 bytes. Offsets are in the text's own code units; the
// strategies see a stretch as its syllables' UTF-16 codes, which for UTF-16
// is the text itself and for UTF-8 three bytes decoded per syllable, so that
// syllable i of a stretch at offset b lies at b + i * width in both.
//
// Glossary
// --------
// stretch: a maximal run of syllables. rest of p: the syllables of p's
// stretch from p on. linked: only whitespace (at least one code point)
// separates a stretch from the next. unit: the word a match
// collapses; occurrence: a copy of it; count: occurrences counted from p by
// the pass's rules. range of p: the rest of p's stretch, the whitespace after
// it and the first syllable of the next stretch, where a second occurrence
// must start. root: the primitive root of the rest of the stretch from p,
// [p, r) = root^count. lead: the number of leading copies of the root at the
// start of the next stretch. chain: the stretches that a unit filling the
// rest of a stretch goes on into across whitespace. run: a maximal
// repetition, [begin, end) with smallest period q and end - begin >= 2q.
// cut: a range of input offsets that a match drops. seed: a position at
// which the first pass started on a stretch. budget: comparisons the direct
// scan may spend on a long stretch.
//
// Why the scan is O(n log n)
// --------------------------
// n is the text's length in code units; L a stretch's length in syllables.
// Each stage's total over one call:
// - candidate flags: each block of 64 code units is worked out once, since
//   the scan only moves forward, and text without syllables is passed over
//   by the plain search. The exact rule reads at most EXACT_REST_LIMIT + 1
//   syllables of a flagged position's rest, twice, and the whitespace after
//   a stretch's end once for all the positions of that stretch: O(n).
// - stretches: a start walks back to its stretch's start, or to the last
//   start where that lies in the same stretch, so each syllable is walked
//   over once; the window finds each stretch once, since it only slides
//   forward and restarts past every stretch it holds: O(n).
// - literal strategy: a rest of at most LITERAL_REST_LIMIT syllables, at
//   most nine candidate units, each counted to LITERAL_COUNT_LIMIT
//   occurrences unless it reaches the minimum, which is the match, whose
//   text the scan then leaves behind. So each position reads a bounded
//   number of syllables and the whitespace before at most eight
//   occurrences; a run of whitespace is read for the positions of at most
//   eight stretches before it, at most sixteen each: O(n).
// - direct scan: a stretch of up to direct_stretch_limit syllables has at
//   most that many candidate units at a position, each compared along at
//   most the rest, besides the next stretch's lead: a constant per syllable
//   and per syllable of the next stretch. A longer stretch runs under a
//   budget of direct_budget comparisons per syllable that charges every
//   unit and root length it tries; when the budget runs out, the runs take
//   the stretch from the position where it stopped: O(n) in all.
// - chains: a stretch's root and lead cost its length once per window, and
//   a stretch is in one window only; a count walks DIRECT_STEPS stretches,
//   then takes the chain's total, worked out once per stretch and number of
//   roots; a chain is followed to its end only for a match, and the divisor
//   search costs the square root of the match's count: O(n).
// - runs: a stretch goes through its runs at most once in the first pass
//   and a stretch of the result at most once in the second. The runs from
//   Lyndon roots spend at most RunFinder::LYNDON_BUDGET comparisons per
//   syllable on extensions, and their walks along next smaller suffixes are
//   linear (each candidate passed over leaves the walk for good); when the
//   budget runs out, their runs are dropped and Main-Lorentz finds them in
//   O(L log L): each of its log L levels costs linear Z-functions, a direct
//   attempt under a budget linear in the segment, and the sorting of its
//   reports, of which a run of exponent e makes at most e / 2 in one
//   segment (the exponents of a word's runs add up to less than 3L). The
//   runs are sorted by start in O(L + the number of runs): by counting, or
//   by block of 256 starts and then within each block, by insertion where
//   it holds at most 16 runs and by counting where it holds more, so that
//   each run costs a bounded number of steps (runs_by_start.cpp). The
//   sweep visits each position once with the runs active there, which hold
//   primitively rooted squares starting at the position, of distinct
//   periods: O(log L) of them by the three-squares lemma; a run with fewer
//   than two periods left at the position does not enter. A stretch of more
//   than 4 * runs_window syllables has its runs found window by window as
//   the sweep reaches them (windowed_runs.cpp): each window of runs_window
//   owned starts is searched over 1.5 times that, so the finders cost 1.5
//   times what they would on the stretch at once; a run that reaches a
//   window's end is extended past it, and those extensions read at most L
//   syllables in all, since at most one run is extended at each window's
//   end and no two extensions overlap; the runs of period runs_window / 4
//   or more come from Main-Lorentz's crossings over the whole stretch,
//   only for those periods, O(L log L). Where the first window holds no
//   run of period runs_window / 64 or more, the crossings are probed first
//   (repeat_probes.cpp): one rolling hash over the stretch, the probes
//   hashed once (about L code units in all), and at most 2L + the number of
//   crossings probes walked past, after which every crossing left is worked
//   out: O(L) more. O(n log n) in all.
// - second pass: each seed costs a binary search among the cuts not yet
//   handed on; a stretch of the result is walked once, back across cuts to
//   its start and forward in pieces each bounded by the next cut, resuming
//   where it stopped when the first pass is not yet past it, so each
//   syllable is read and each cut jumped once; it is then assembled and
//   scanned once: O(n log n) with the runs.
// - kept spans: each cut is handed on once: O(n).
// - second pass pieces: a result's stretch is mapped back to the text
//   from the cuts it was walked across, worked out again rather than held,
//   twice per stretch: O(n).
// tests/text/tst_scan_work_bound.cpp counts these steps (work_counts.h) on
// adversarial texts made to drive each stage hardest, with the default
// settings and with every long stretch swept window by window, and checks
// the total against 6 n log2 n.
//
// Memory on a long stretch
// ------------------------
// A stretch that no cut can split is scanned whole, so its buffers grow with
// its length L. What is held at once, per syllable: its UTF-16 codes (2
// bytes); the first pass's cuts and the kept spans (16 bytes each, one per
// cut); and the runs. Up to 4 * runs_window syllables, all the runs are
// found at once and kept for the second pass when the first changes
// nothing: the finders' buffers (the Lyndon roots' boxes and chain, of which
// only the pages the search touches become resident, or Main-Lorentz's Z
// arrays) with the runs as they are found, fewer than one per syllable,
// which sets the peak of such a stretch. Up to RunsScan::IN_PLACE_SORT_UNITS
// (2^14) syllables a run takes 12 bytes (32-bit fields) and the runs are
// sorted by counting into a second list; past it, and below
// PACKED_UNITS_LIMIT, 8 bytes (PackedRun), the finders' buffers go first and
// the runs are sorted within their own list (runs_by_start.h), each block of
// 256 starts only once the sweep asks at a position inside it. Where a next
// stretch follows across whitespace, its Z-function (32 bits per syllable of
// it) is held, and this stretch is matched against it only at the positions
// the sweep asks, with no copy of either. Beyond 4 * runs_window, the runs
// come window by window: one window's finders and runs (the last window's
// freed before the next search, a window's search sorted by counting
// straight into the sweep's list), the runs of period runs_window / 4 or
// more (each at least runs_window / 2 syllables long), and while those are
// found, one 32-bit Z-value per syllable (64-bit past UINT32_MAX). The
// pieces of a result's stretch between the first pass's cuts are worked out
// again from the cuts, not held. A phase's buffers for a long stretch go
// before the next phase allocates: the windows and the finders' buffers once
// the sweep ends; the first pass's decoded codes once it is past a stretch
// of more than 2^18 syllables, after the second pass has taken what it can
// of the stretch with those codes lent (read in place, or its pieces moved
// together there), so that it neither decodes them again nor copies them,
// unless the spare room of the list of cuts is to go, which then goes after
// them; the second pass's own copy, where it needs one, once it is scanned,
// its seeds once they are, and the scanner before the final hand-on of the
// kept spans, which then holds only the cuts and the spans; the spans are
// counted first, so that the UTF-8 form's list of views is allocated once
// rather than doubled. What remains is the list of first-pass cuts, 16 bytes
// per cut: while it doubles, both its copies are held. The stretch memory
// benchmark (bench/clean/clean_memory_bench.cpp --stretches) measures it on
// the adversarial shapes through quintara-clean (which fixes glibc's
// mapping threshold, so that a freed buffer leaves the resident set): within
// 4 bytes per byte of UTF-8 at every length measured from 50 KB to 16 MiB
// except on the Thue-Morse word from the windowed length to 5 MiB, where
// one window's buffers weigh most against the stretch and the figure rises
// and falls with how the stretch falls into windows: up to 4.9, at 3,151,000
// bytes (bench/README.md).
//
// Tests
// -----
// tests/text/tst_hangul_repeat_filter.cpp: the worked results and edges of
// the filter and its QString contract. tests/text/tst_hangul_repeat_random.cpp
// (Qt-free, also cross-compiled for ARM64 by scripts/check-arm64.sh): both
// passes and the whole filter against the step-by-step reference scan of
// tests/text/reference_scan.cpp under every scan setting (short rests by the
// literal strategy or by the direct scan, long stretches directly or through
// their runs, kept spans handed on at every stretch where they can be), in
// UTF-16 and UTF-8, and the candidate flags and syllable searches of every
// vector kernel the processor runs against the scalar code.
// tests/text/tst_adversarial_against_reference.cpp: the adversarial texts
// (tests/support/adversarial_texts.h) against the reference scan under every
// scan setting. tests/text/tst_scan_work_bound.cpp: the steps of each stage
// counted on them. tests/text/tst_repetition_runs.cpp: the runs finder
// against runs enumerated from the definition, and the runs found window by
// window at small windows against those of the whole stretch.
// tests/text/fuzz_hangul_repeats.cpp: the reference comparison under
// libFuzzer.
#include "hangul_repeat_scan.h"

#include "back_to_back.h"
#include "encoded_views.h"
#include "literal_scan.h"
#include "repeat_candidates.h"
#include "second_pass.h"
#include "spaced_chains.h"
#include "span_release.h"
#include "stretch_scanner.h"
#include "syllable_stretches.h"
#include "work_counts.h"

#include <algorithm>
#include <optional>
namespace quintara::hangul {

namespace {

// Minimum counts above this are first checked against the number of
// syllables in the whole text, which no count can exceed; the first pass then
// only hands its seeds to the second.
constexpr std::uint64_t LARGE_COUNT = 64;

// A stretch of more than this many syllables has the first pass's decoded
// codes freed, or lent to the second pass, once the pass is past it. Below
// it, decoding a stretch again would cost more than its codes, 2 bytes per
// syllable, weigh beside its runs.
constexpr std::size_t RELEASED_CODES_UNITS = std::size_t{1} << 18;

// A pass over the text itself, at the flagged positions (starts). `second`,
// if given, is the second pass, which gets a seed wherever this one starts on
// a stretch, and scans behind it.
class FirstPass {
public:
    FirstPass(const EncodedText& text, const PassRules& rules, StretchScanner& scanner,
              const ScanSettings& settings, CutRelease& out, SeededScan* second, RunsMemo* memo)
        : text_(text)
        , rules_(rules)
        , width_(text.syllable_width())
        , utf8_(text.is_utf8() ? text.utf8_data() : nullptr)
        , scanner_(scanner)
        , settings_(settings)
        , out_(out)
        , second_(second)
        , memo_(memo)
        , no_match_(rules.min_count > LARGE_COUNT && text.count_syllables() < rules.min_count)
        // Where this pass cannot match, its flags only seed the second pass,
        // and the second pass's rules say where that can start.
        , candidates_(text, no_match_ && second ? second->rules() : rules,
                      settings.vector_prefilter, settings.judge_space_runs)
        , window_(text)
        , chains_(window_)
        // The literal strategy's own counts tell what the exact rule would
        // of a vector flag, so it takes them unchecked; the other strategies
        // need a flag checked.
        , literal_first_(settings.literal_short_rests && !no_match_)
        , release_from_(settings.release_span)
    {
        // The code units past which a stretch is long: its runs sorted within
        // their list, or found window by window.
        const std::size_t windowed_from =
            settings.runs_window != 0 && settings.runs_window <= SIZE_MAX / 4
                ? 4 * settings.runs_window
                : SIZE_MAX;
        const std::size_t units = std::min(RELEASED_CODES_UNITS, windowed_from);
        long_span_ = units <= SIZE_MAX / width_ ? units * width_ : SIZE_MAX;
    }

    void run()
    {
        const std::size_t n = text_.size();
        if (no_match_ && !second_)
            return;
        for (std::size_t p = 0;;) {
            const std::size_t c =
                literal_first_ ? candidates_.next_unchecked(p) : candidates_.next(p);
            if (c >= n)
                break;
            find_stretch(c);
            release_before(begin_);
            p = no_match_ ? seed_only(c) : answer(c);
            if (second_) {
                if (p >= long_end_)
                    leave_long_stretch(p);
                second_->flush(p);
            }
        }
        if (second_)
            second_->flush(n);
    }

private:
    // The start of the stretch of the start c, begin_: walked back to from c,
    // but only as far as the last start when c lies in the same stretch, so
    // that each syllable is walked over once however many of a stretch's
    // positions are starts.
    void find_stretch(std::size_t c)
    {
        std::size_t b = c;
        while (b != last_start_ && syllable_ends_at(b))
            b -= width_;
        count_work(WorkStage::stretches, 1 + (c - b) / width_);
        if (b != last_start_)
            begin_ = b;
        last_start_ = c;
    }

    // A syllable ends at b, which lies before the text's end: in UTF-8 its
    // three bytes and the one at b are read as one word.
    bool syllable_ends_at(std::size_t b) const
    {
        if (utf8_ != nullptr)
            return b >= 3 && is_utf8_syllable_key(utf8_key(utf8_ + b - 3));
        return text_.syllable_before(b);
    }

    // The first pass is done with the long stretch that ended at long_end_,
    // and is at p. Its decoded codes go, and the spare room of the list of
    // cuts, which grew by doubling: the list is trimmed only when it holds
    // no more cuts than the stretch has syllables, so the copies add up to
    // no more than the text's length, and after the codes go, so that they
    // and its copy are not held at once. Where the list is not trimmed, the
    // second pass first takes what it can of the stretch with those codes
    // lent, so that it neither decodes them again nor holds a second copy.
    void leave_long_stretch(std::size_t p)
    {
        std::vector<Cut>& cuts = out_.first;
        const bool trim =
            cuts.size() <= long_length_ && cuts.capacity() - cuts.size() > cuts.size() / 4;
        const Stretch* first = window_.at(0);
        if (!trim && first && first->end == long_end_ && text_.is_utf8()) {
            second_->lend_codes(first->begin, window_.decoded_codes(0));
            second_->flush(p);
            second_->end_loan();
        }
        window_.release();
        if (trim) {
            count_work(WorkStage::release, cuts.size());
            cuts.shrink_to_fit();
        }
        long_end_ = SIZE_MAX;
    }

    // Before b lies a code point that is not a syllable. When no cut covers
    // it, nothing before b is cut any more: later first-pass cuts begin at
    // the start or after, and the second pass's stretches, which it
    // separates, end before it once the seeds up to it are scanned.
    void release_before(std::size_t b)
    {
        std::vector<Cut>& cuts = out_.first;
        if (b == 0 || b < release_from_ || (!cuts.empty() && cuts.back().end >= b))
            return;
        if (second_)
            second_->flush(b - 1);
        out_.release();
        release_from_ = b + settings_.release_span;
    }

    // Where this pass cannot match: the start's stretch goes to the second
    // pass whole.
    std::size_t seed_only(std::size_t c)
    {
        const std::size_t end = text_.find_non_syllable(c);
        count_work(WorkStage::stretches, 1 + (end - c) / width_);
        if (second_)
            second_->add({.at = c, .begin = begin_, .end = end});
        return end;
    }

    // The start c answered, its cut recorded; where the pass goes on.
    std::size_t answer(std::size_t c)
    {
        // A stretch that the window holds was found by an earlier start,
        // often as part of a chain: the other strategies go on with what
        // they know of it. Elsewhere a short rest is answered literally.
        const bool in_window = window_.slide_to(begin_);
        if (!in_window && literal_first_) {
            if (const std::optional<LiteralAnswer> literal = literal_answer(text_, c, rules_))
                return apply_literal(c, *literal);
        }
        if (literal_first_ && !candidates_.flagged(c))
            return c + width_;
        if (!in_window) {
            window_.restart(begin_);
            chains_.restart();
        }
        const Stretch first = *window_.at(0);
        // A stretch long enough to have its runs sorted within their list,
        // or found window by window, has its buffers freed once the pass is
        // past it, before the second pass decodes or assembles its own copy.
        if (second_ && first.end - first.begin > long_span_) {
            long_end_ = first.end;
            long_length_ = window_.length(0);
        }
        if (second_) {
            second_->add({.at = c, .begin = begin_, .end = first.end});
            seeded_ = begin_;
        }
        StretchContext stretch{.codes = window_.codes(0),
                               .begin = begin_,
                               .width = width_,
                               .next_codes = {},
                               .next_begin = 0,
                               .next_linked = false,
                               .chains = &chains_,
                               .rules = rules_};
        if (rules_.whitespace_between && first.linked) {
            const Stretch next = *window_.at(1);
            stretch.next_codes = window_.codes(1);
            stretch.next_begin = next.begin;
            stretch.next_linked = next.linked;
        }
        return scanner_.scan(stretch, (c - begin_) / width_, out_.first, memo_, NOT_KNOWN, true);
    }

    std::size_t apply_literal(std::size_t c, const LiteralAnswer& literal)
    {
        const Answer& answer = literal.answer;
        if (second_ && literal.repeated && begin_ != seeded_ && !needs_no_seed(c, literal)) {
            second_->add({.at = c, .begin = begin_, .end = literal.stretch_end});
            seeded_ = begin_;
        }
        if (answer.unit == 0)
            return c + width_;
        out_.first.push_back({.begin = c + answer.unit * width_, .end = answer.end});
        return answer.end;
    }

    // The stretch of the result that holds this one needs no seed when it
    // is known to hold nothing for the second pass: when it ends where this
    // start's stretch or match does (a later cut begins after a later
    // start's unit, so it cannot join on), and no syllable in it recurs where
    // a back-to-back repeat would need it. An earlier cut that reaches into
    // this stretch came from a match that ended inside it, whose start was
    // given a seed for the whole of it. Most starts of transcript-like Korean
    // leave such a stretch; its syllables are compared in place.
    bool needs_no_seed(std::size_t c, const LiteralAnswer& literal) const
    {
        const Answer& answer = literal.answer;
        const std::size_t before = (c - begin_) / width_;
        const std::size_t kept = before + (answer.unit == 0 ? literal.rest : answer.unit);
        return (answer.unit == 0 || !text_.syllable_at(answer.end)) &&
               !may_repeat_back_to_back(text_, begin_, kept, second_->rules().shortest_unit);
    }

    const EncodedText& text_;
    PassRules rules_;
    std::size_t width_;
    const unsigned char* utf8_;
    StretchScanner& scanner_;
    const ScanSettings& settings_;
    CutRelease& out_;
    SeededScan* second_;
    RunsMemo* memo_;
    bool no_match_;
    RepeatCandidates candidates_;
    StretchWindow window_;
    SpacedChains chains_;
    bool literal_first_;
    std::size_t release_from_;
    // The start of the last stretch given to the second pass as a seed.
    std::size_t seeded_ = SIZE_MAX;
    // The end and length of the last long stretch answered (one that has its
    // runs found window by window), until the pass is past it (SIZE_MAX:
    // none).
    std::size_t long_end_ = SIZE_MAX;
    std::size_t long_length_ = 0;
    std::size_t long_span_ = SIZE_MAX;
    // The last start, and the start of its stretch.
    std::size_t last_start_ = SIZE_MAX;
    std::size_t begin_ = 0;
};

// A KeepSpan target that gathers the spans in `kept`, emptied first.
auto gathered_in(std::vector<TextSpan>& kept)
{
    kept.clear();
    return [&kept](TextSpan span) { kept.push_back(span); };
}

} // namespace

bool filter_kept(const EncodedText& text, int min_repeats, KeepSpan keep,
                 const ScanSettings& settings)
{
    CutRelease out(keep);
    {
        RunsMemo memo;
        // One scanner for both passes, so that the second reuses the first's
        // buffers for runs.
        StretchScanner scanner(settings);
        SeededScan second(text, adjacent_rules(), scanner, out.first, out.second, &memo);
        FirstPass(text, spaced_rules(min_repeats), scanner, settings, out, &second, &memo).run();
    }
    // The scan's buffers are gone before the last spans are handed on, which
    // on a long stretch are most of them.
    return out.finish(text.size());
}

bool filter_spans(const EncodedText& text, int min_repeats, std::vector<TextSpan>& kept,
                  const ScanSettings& settings)
{
    return filter_kept(text, min_repeats, gathered_in(kept), settings);
}

bool pass_spans(const EncodedText& text, const PassRules& rules, std::vector<TextSpan>& kept,
                const ScanSettings& settings)
{
    const auto gather = gathered_in(kept);
    CutRelease out(gather);
    {
        StretchScanner scanner(settings);
        FirstPass(text, rules, scanner, settings, out, nullptr, nullptr).run();
    }
    return out.finish(text.size());
}

} // namespace quintara::hangul
