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
// across whitespace into the next stretches (spaced_chains.cpp). The driver
// below applies the answers: it records the cuts and moves the position.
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
// with its own rules and maps its cuts back to input offsets. The result is
// the input minus both passes' cuts: neither pass writes the text out. At
// the start of a stretch that no cut reaches into, nothing before it can be
// cut any more once the second pass has taken the seeds before it, and the
// spans kept so far are handed on to the caller (CutRelease).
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
// - stretches: a start's stretch is walked back to and measured once for
//   all its starts, and the window finds each stretch once, since it only
//   slides forward and restarts past every stretch it holds: O(n).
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
//   sweep visits each position once with the runs active there, which hold
//   primitively rooted squares starting at the position, of distinct
//   periods: O(log L) of them by the three-squares lemma. O(n log n) in all.
// - second pass: each seed costs a binary search among the cuts not yet
//   handed on; a stretch of the result is walked once, back across cuts to
//   its start and forward in pieces each bounded by the next cut, resuming
//   where it stopped when the first pass is not yet past it, so each
//   syllable is read and each cut jumped once; it is then assembled and
//   scanned once: O(n log n) with the runs.
// - kept spans: each cut is handed on once: O(n).
// tests/text/tst_scan_work_bound.cpp counts these steps (work_counts.h) on
// adversarial texts made to drive each stage hardest, and checks the total
// against 5 n log2 n.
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
// UTF-16 and UTF-8, and the vector candidate flags, in both
// widths of lanes, against the exact ones.
// tests/text/tst_repetition_runs.cpp: the runs finder against runs
// enumerated from the definition. tests/text/fuzz_hangul_repeats.cpp: the
// reference comparison under libFuzzer.
#include "hangul_repeat_scan.h"

#include "direct_scan.h"
#include "literal_scan.h"
#include "repeat_candidates.h"
#include "runs_scan.h"
#include "spaced_chains.h"
#include "syllable_stretches.h"
#include "work_counts.h"

#include <algorithm>
#include <optional>
#include <span>

namespace quintara::hangul {

namespace {

// A range of input offsets that a match drops.
using Cut = TextSpan;

// Where the first pass started on a stretch [begin, end) of the input: at
// the syllable `at`.
struct Seed {
    std::size_t at;
    std::size_t begin;
    std::size_t end;
};

// The cuts of both passes, each list in order, handed on as kept spans
// whenever the scan reaches a point that no later cut reaches back across.
// The result is then copied while its text is still in the cache, and the
// lists stay short: on 2,000,000 code units of transcript-like Korean the
// UTF-16 front-end took 7.31 ms so and 7.79 ms with both lists kept whole
// and the spans handed on at the end, best of 200 calls interleaved in one
// process here (in UTF-8, which copies nothing, 13.42 and 13.54 ms).
class CutRelease {
public:
    explicit CutRelease(KeepSpan keep)
        : keep_(keep)
    {
    }

    std::vector<Cut> first;
    std::vector<Cut> second;

    // Hands on the kept spans up to the last cut and empties the lists: no
    // later cut begins before the end of the text they cover.
    void release()
    {
        std::size_t i = 0;
        std::size_t j = 0;
        // A second-pass cut may take in first-pass cuts, so spans start
        // after the furthest end so far.
        const auto drop = [&](const Cut& cut) {
            if (cut.begin > at_)
                keep_({at_, cut.begin});
            at_ = std::max(at_, cut.end);
        };
        count_work(WorkStage::release, 1 + first.size() + second.size());
        while (i < first.size() || j < second.size()) {
            if (j == second.size() || (i < first.size() && first[i].begin <= second[j].begin))
                drop(first[i++]);
            else
                drop(second[j++]);
        }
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
    KeepSpan keep_;
    // Where the span not yet handed on starts.
    std::size_t at_ = 0;
};

// Runs of the long input stretches the first pass left unchanged, for the
// second pass to take back when it meets the same stretch. On the Thue-Morse
// word (no cubes, so the first pass changes nothing) it saves one of the two
// searches for runs: at 1,000,000 syllables the filter took 172 ms with it
// and 261 ms without, in one run here.
class RunsMemo {
public:
    void record(std::size_t begin, std::size_t length, std::size_t runs_from,
                std::span<const RepetitionRun> runs)
    {
        entries_.push_back({begin, length, runs_from, runs_.size(), runs.size()});
        runs_.insert(runs_.end(), runs.begin(), runs.end());
    }

    // The runs recorded for the stretch at `begin` of `length` syllables;
    // stretches must be asked for in increasing order.
    bool take(std::size_t begin, std::size_t length, std::size_t& runs_from,
              std::span<const RepetitionRun>& runs)
    {
        while (next_ < entries_.size() && entries_[next_].begin < begin)
            ++next_;
        if (next_ == entries_.size() || entries_[next_].begin != begin ||
            entries_[next_].length != length)
            return false;
        const Entry& entry = entries_[next_];
        runs_from = entry.runs_from;
        runs = std::span<const RepetitionRun>(runs_).subspan(entry.first, entry.count);
        return true;
    }

private:
    struct Entry {
        std::size_t begin;
        std::size_t length;
        std::size_t runs_from;
        std::size_t first;
        std::size_t count;
    };
    std::vector<Entry> entries_;
    std::vector<RepetitionRun> runs_;
    std::size_t next_ = 0;
};

constexpr std::size_t NOT_KNOWN = SIZE_MAX;

// Whether a short stretch of `length` syllables, syllable i being code(i),
// may hold a back-to-back repeat of a unit of `shortest` syllables or more:
// some syllable equals the one d after it, d >= shortest, with both
// occurrences inside (2d fitting in what is left). Longer stretches are
// taken to. The second pass meets mostly short stretches with nothing of the
// kind, and a scan set up for each cost more: on 2,000,000 code units of
// transcript-like Korean as UTF-8 the filter took 4.47 ms with this look
// first and 4.61 ms without, best of 8 runs of 40 here (in UTF-16, 1.85 and
// 1.88 ms).
template <typename Code>
bool may_repeat_back_to_back(std::size_t length, std::size_t shortest, Code code)
{
    constexpr std::size_t LOOKED_AT = 16;
    if (length > LOOKED_AT)
        return true;
    for (std::size_t q = 0; q + 2 * shortest <= length; ++q) {
        for (std::size_t d = shortest; q + 2 * d <= length; ++d) {
            if (code(q) == code(q + d))
                return true;
        }
    }
    return false;
}

bool may_repeat_back_to_back(std::u16string_view codes, std::size_t shortest)
{
    return may_repeat_back_to_back(codes.size(), shortest, [&](std::size_t i) { return codes[i]; });
}

// The `length` syllables of the text from `begin` on, read in place.
bool may_repeat_back_to_back(const EncodedText& text, std::size_t begin, std::size_t length,
                             std::size_t shortest)
{
    const std::size_t width = text.syllable_width();
    return may_repeat_back_to_back(length, shortest,
                                   [&](std::size_t i) { return text.code_at(begin + i * width); });
}

// Applies the strategies' answers on one stretch and records the cuts.
class StretchScanner {
public:
    explicit StretchScanner(const ScanSettings& settings)
        : settings_(settings)
        , finder_(settings.lyndon_budget)
    {
    }

    // Scans from syllable x; returns the offset where the scan goes on.
    // `record` keeps the runs it finds in `memo`; otherwise `known_at`, unless
    // NOT_KNOWN, is the text offset under which `memo` may hold this
    // stretch's runs.
    std::size_t scan(const StretchContext& stretch, std::size_t x, std::vector<Cut>& cuts,
                     RunsMemo* memo, std::size_t known_at, bool record)
    {
        const std::size_t length = stretch.codes.size();
        const std::size_t stretch_end = stretch.offset(length);
        const std::size_t cuts_before = cuts.size();
        // Without a next stretch, the minimum count of the shortest unit
        // must fit in what is left.
        const std::uint64_t least = stretch.rules.least_syllables();
        const auto hopeless = [&](std::size_t at) {
            return !stretch.has_next() && length - at < least;
        };
        const auto apply = [&](std::size_t at, const Answer& answer, std::size_t& next) {
            if (answer.unit == 0) {
                next = at + 1;
                return false;
            }
            cuts.push_back({stretch.offset(at + answer.unit), answer.end});
            if (answer.end >= stretch_end)
                return true;
            next = (answer.end - stretch.begin) / stretch.width;
            return false;
        };

        WorkBudget budget = length <= settings_.direct_stretch_limit
                                ? WorkBudget::unlimited()
                                : WorkBudget(settings_.direct_budget * length);
        while (x < length && !hopeless(x)) {
            const std::optional<Answer> answer = direct_answer(stretch, x, budget);
            if (!answer)
                break;
            if (apply(x, *answer, x))
                return answer->end;
        }
        if (x >= length || hopeless(x))
            return stretch_end;

        std::size_t runs_from = 0;
        std::span<const RepetitionRun> known;
        if (!record && known_at != NOT_KNOWN && memo &&
            memo->take(known_at, length, runs_from, known) && runs_from <= x)
            runs_.adopt(stretch, runs_from, known);
        else
            // When recording, the runs of the whole stretch, so that the
            // second pass can take them back wherever its own direct scan
            // stops.
            runs_.prepare(stretch, record ? 0 : x, finder_);
        while (x < length && !hopeless(x)) {
            const Answer answer = runs_.answer_at(stretch, x);
            if (apply(x, answer, x))
                return answer.end;
        }
        // Only a stretch left as it was can meet the second pass unchanged.
        if (record && memo && cuts.size() == cuts_before)
            memo->record(stretch.begin, length, runs_.runs_from(), runs_.runs());
        return stretch_end;
    }

private:
    ScanSettings settings_;
    RunFinder finder_;
    RunsScan runs_;
};

// Minimum counts above this are first checked against the number of
// syllables in the whole text, which no count can exceed; the first pass then
// only hands its seeds to the second. On 1,000,000 code units of single
// syllables between spaces with min_repeats 1,000,000 the filter took 17 ms
// with this check and 480 ms without, in one run here.
constexpr std::uint64_t LARGE_COUNT = 64;

// The second pass over the first pass's result, the text minus the first
// pass's cuts, at the stretches that hold a seed. It runs behind the first
// pass, taking each seeded stretch as soon as the first pass is past it and
// can cut nothing more there, while its text is still in the cache: run
// after the whole first pass, its reads of a 4 MB transcript-like text miss
// the cache and take about a quarter of the filter's time.
class SeededScan {
public:
    SeededScan(const EncodedText& text, const PassRules& rules, StretchScanner& scanner,
               const std::vector<Cut>& first_cuts, std::vector<Cut>& cuts, RunsMemo* memo)
        : text_(text)
        , rules_(rules)
        , scanner_(scanner)
        , first_cuts_(first_cuts)
        , cuts_(cuts)
        , memo_(memo)
    {
    }

    const PassRules& rules() const { return rules_; }
    void add(const Seed& seed) { pending_.push_back(seed); }

    // Scans the seeded stretches that end at or before `limit`: the first
    // pass has cut all it will before there.
    void flush(std::size_t limit)
    {
        for (; next_ < pending_.size(); ++next_)
            if (!scan_seed(pending_[next_], limit))
                return;
        pending_.clear();
        next_ = 0;
    }

private:
    // False when the seed's stretch reaches past `limit`; the walk along it
    // is then kept and goes on from where it stopped at the next call.
    bool scan_seed(const Seed& seed, std::size_t limit)
    {
        const std::size_t width = text_.syllable_width();
        const std::uint64_t least = rules_.least_syllables();
        if (!walking_) {
            if (seed.at < done_)
                return true;
            // The first cut that begins at or after the seed's stretch; the
            // list holds only the cuts since the kept spans were last handed
            // on.
            const std::size_t i = static_cast<std::size_t>(
                std::partition_point(first_cuts_.begin(), first_cuts_.end(),
                                     [&](const Cut& cut) { return cut.begin < seed.begin; }) -
                first_cuts_.begin());
            count_work(WorkStage::second_pass, 1);
            // An input stretch that no cut touches is a stretch of the result
            // as it stands, most often too short to hold a match.
            if ((i == first_cuts_.size() || first_cuts_[i].begin > seed.end) &&
                (i == 0 || first_cuts_[i - 1].end < seed.begin)) {
                if (seed.end > limit)
                    return false;
                done_ = seed.end;
                if ((seed.end - seed.begin) / width < least)
                    return true;
                const std::u16string_view codes = text_.codes(seed.begin, seed.end, scratch_);
                count_work(WorkStage::second_pass, codes.size());
                if (!may_repeat_back_to_back(codes, rules_.shortest_unit))
                    return true;
                const StretchContext stretch{.codes = codes,
                                             .begin = seed.begin,
                                             .width = width,
                                             .next_codes = {},
                                             .next_begin = 0,
                                             .next_linked = false,
                                             .chains = nullptr,
                                             .rules = rules_};
                scanner_.scan(stretch, 0, cuts_, memo_, seed.begin, false);
                return true;
            }
            start_walk(seed, i);
        }
        // Forward to the end of the result's stretch, noting where each piece
        // of it lies in the text. Only what the first pass can no longer cut
        // is taken: its later cuts begin a syllable or more after `limit`.
        // Each piece is bounded by the next cut, so a syllable is read once
        // however many cuts fall inside one input stretch.
        const std::size_t settled = limit + width;
        for (;;) {
            if (walk_y_ > limit)
                return false;
            if (walk_j_ < first_cuts_.size() && first_cuts_[walk_j_].begin == walk_y_) {
                walk_y_ = first_cuts_[walk_j_++].end;
                count_work(WorkStage::second_pass, 1);
                continue;
            }
            if (!text_.syllable_at(walk_y_))
                break;
            const std::size_t bound = walk_j_ < first_cuts_.size()
                                          ? std::min(first_cuts_[walk_j_].begin, settled)
                                          : settled;
            const std::size_t stop = text_.find_non_syllable(walk_y_, bound);
            count_work(WorkStage::second_pass, 1 + (stop - walk_y_) / width);
            if (!pieces_.empty() && pieces_.back().end == walk_y_)
                pieces_.back().end = stop; // a piece cut short by `limit` goes on
            else
                pieces_.push_back({walk_length_, walk_y_, stop});
            walk_length_ += (stop - walk_y_) / width;
            walk_y_ = stop;
        }
        walking_ = false;
        done_ = walk_y_;
        if (walk_length_ < least)
            return true;
        // Most such stretches are too short to hold a match, and their
        // syllables are only gathered here.
        codes_.clear();
        for (const Piece& piece : pieces_) {
            const std::u16string_view part = text_.codes(piece.begin, piece.end, scratch_);
            codes_.insert(codes_.end(), part.begin(), part.end());
        }
        count_work(WorkStage::second_pass, codes_.size() + pieces_.size());
        if (!may_repeat_back_to_back({codes_.data(), codes_.size()}, rules_.shortest_unit))
            return true;
        const StretchContext stretch{.codes = {codes_.data(), codes_.size()},
                                     .begin = 0,
                                     .width = 1,
                                     .next_codes = {},
                                     .next_begin = 0,
                                     .next_linked = false,
                                     .chains = nullptr,
                                     .rules = rules_};
        found_.clear();
        scanner_.scan(stretch, 0, found_, memo_, NOT_KNOWN, false);
        // Assembled index to text offset: cuts come in order, so do pieces.
        std::size_t piece = 0;
        const auto offset = [&](std::size_t index) {
            while (piece + 1 < pieces_.size() && pieces_[piece + 1].index <= index)
                ++piece;
            return pieces_[piece].begin + width * (index - pieces_[piece].index);
        };
        for (const Cut& cut : found_) {
            const std::size_t begin = offset(cut.begin);
            cuts_.push_back({begin, offset(cut.end - 1) + width});
        }
        count_work(WorkStage::second_pass, found_.size() + pieces_.size());
        return true;
    }

    // Sets the walk at the start of the result's stretch that holds the
    // seed, back across cuts from the seed; `i` is the first cut that begins
    // at or after the seed's input stretch.
    void start_walk(const Seed& seed, std::size_t i)
    {
        const std::size_t width = text_.syllable_width();
        std::size_t j = i;
        while (j < first_cuts_.size() && first_cuts_[j].begin < seed.at)
            ++j;
        std::size_t y = seed.at;
        std::size_t steps = 1 + (j - i);
        for (;; ++steps) {
            if (j > 0 && first_cuts_[j - 1].end == y)
                y = first_cuts_[--j].begin;
            else if (text_.syllable_before(y))
                y -= width;
            else
                break;
        }
        count_work(WorkStage::second_pass, steps);
        walking_ = true;
        walk_y_ = y;
        walk_j_ = j;
        walk_length_ = 0;
        pieces_.clear();
    }

    const EncodedText& text_;
    PassRules rules_;
    StretchScanner& scanner_;
    const std::vector<Cut>& first_cuts_;
    std::vector<Cut>& cuts_;
    RunsMemo* memo_;
    std::vector<Seed> pending_;
    std::size_t next_ = 0;
    std::size_t done_ = 0; // the result's stretches before here are done
    std::vector<char16_t> codes_;
    std::vector<char16_t> scratch_;
    // A piece of the result's stretch: its syllables from `index` on are
    // the text's [begin, end).
    struct Piece {
        std::size_t index;
        std::size_t begin;
        std::size_t end;
    };
    std::vector<Piece> pieces_;
    std::vector<Cut> found_;
    // The walk along a result's stretch that reached past the last limit:
    // where it stands, the next first-pass cut, the syllables so far.
    bool walking_ = false;
    std::size_t walk_y_ = 0;
    std::size_t walk_j_ = 0;
    std::size_t walk_length_ = 0;
};

// A pass over the text itself, at the flagged positions. `second`, if given,
// is the second pass, which gets a seed wherever this one starts on a
// stretch.
void scan_text(const EncodedText& text, const PassRules& rules, StretchScanner& scanner,
               const ScanSettings& settings, CutRelease& out, SeededScan* second, RunsMemo* memo)
{
    std::vector<Cut>& cuts = out.first;
    const std::size_t n = text.size();
    const std::size_t width = text.syllable_width();
    const bool no_match = rules.min_count > LARGE_COUNT && text.count_syllables() < rules.min_count;
    if (no_match && !second)
        return;
    // Where this pass cannot match, its flags only seed the second pass, and
    // the second pass's rules say where that can start: on 1,000,000 code
    // units of single syllables between spaces with min_repeats 1,000,000
    // the filter took 8.3 ms so and 11.3 ms with the first pass's rules.
    RepeatCandidates candidates(text, no_match ? second->rules() : rules,
                                settings.vector_prefilter);
    StretchWindow window(text);
    SpacedChains chains(window);
    // The literal strategy's own counts tell what the exact rule would of a
    // vector flag, so it takes them unchecked; the other strategies need a
    // flag checked.
    const bool literal_first = settings.literal_short_rests && !no_match;
    // The start of the last stretch given to the second pass as a seed.
    std::size_t seeded = SIZE_MAX;
    std::size_t release_from = settings.release_span;
    // The input stretch of the last start, [known_begin, known_end).
    std::size_t known_begin = 0;
    std::size_t known_end = 0;
    for (std::size_t p = 0;;) {
        const std::size_t c = literal_first ? candidates.next_unchecked(p) : candidates.next(p);
        if (c >= n)
            break;
        // The stretch's start, `before` syllables back: walked back to once
        // per stretch, since its last few positions may each start here.
        if (c >= known_end) {
            known_begin = c;
            while (text.syllable_before(known_begin))
                known_begin -= width;
            known_end = text.find_non_syllable(c);
            count_work(WorkStage::stretches, 1 + (known_end - known_begin) / width);
        }
        const std::size_t b = known_begin;
        const std::size_t before = (c - b) / width;
        // Before b lies a code point that is not a syllable. When no cut
        // covers it, nothing before b is cut any more: later first-pass cuts
        // begin at c or after, and the second pass's stretches, which it
        // separates, end before it once the seeds up to it are scanned.
        if (b > 0 && b >= release_from && (cuts.empty() || cuts.back().end < b)) {
            if (second)
                second->flush(b - 1);
            out.release();
            release_from = b + settings.release_span;
        }
        if (no_match) {
            p = known_end;
            if (second) {
                second->add({c, b, p});
                second->flush(p);
            }
            continue;
        }
        // A stretch that the window holds was found by an earlier start,
        // often as part of a chain: the other strategies go on with what
        // they know of it. Elsewhere a short rest is answered literally.
        const bool in_window = window.slide_to(b);
        // The stretch of the result that holds this one needs no seed when
        // it is known to hold nothing for the second pass: when it ends where
        // this start's stretch or match does (a later cut begins after a
        // later start's unit, so it cannot join on), and no syllable in it
        // recurs where a back-to-back repeat would need it (which a stretch
        // too short for one passes at once). An earlier cut that reaches
        // into this stretch came from a match that ended inside it, whose
        // start was given a seed for the whole of it. Most starts of
        // transcript-like Korean leave such a stretch: on 2,000,000 code
        // units the second pass got 1,900 seeds so and 5,200 when only
        // stretches too short for a match were passed, and the filter took
        // 2.37 ms against 2.47 ms, best of 1,600 calls interleaved in one
        // process here. The stretch's length is counted on the way back to
        // its start and taken from the literal strategy's rest, and its
        // syllables are compared in place: 2.60 ms against 2.68 ms through a
        // division and a decoded copy, best of 800 such calls.
        const auto needs_no_seed = [&](const LiteralAnswer& literal) {
            const Answer& answer = literal.answer;
            const std::size_t kept = before + (answer.unit == 0 ? literal.rest : answer.unit);
            return (answer.unit == 0 || !text.syllable_at(answer.end)) &&
                   !may_repeat_back_to_back(text, b, kept, second->rules().shortest_unit);
        };
        if (!in_window && literal_first) {
            if (const std::optional<LiteralAnswer> literal = literal_answer(text, c, rules)) {
                const Answer& answer = literal->answer;
                if (second && literal->repeated && b != seeded && !needs_no_seed(*literal)) {
                    second->add({c, b, literal->stretch_end});
                    seeded = b;
                }
                if (answer.unit == 0) {
                    p = c + width;
                } else {
                    cuts.push_back({c + answer.unit * width, answer.end});
                    p = answer.end;
                }
                if (second)
                    second->flush(p);
                continue;
            }
        }
        if (literal_first && !candidates.flagged(c)) {
            p = c + width;
            continue;
        }
        if (!in_window) {
            window.restart(b);
            chains.restart();
        }
        const Stretch first = *window.at(0);
        if (second) {
            second->add({c, b, first.end});
            seeded = b;
        }
        const bool chained = rules.whitespace_between && first.linked;
        StretchContext stretch{window.codes(0), b, width, {}, 0, false, &chains, rules};
        if (chained) {
            const Stretch next = *window.at(1);
            stretch.next_codes = window.codes(1);
            stretch.next_begin = next.begin;
            stretch.next_linked = next.linked;
        }
        p = scanner.scan(stretch, (c - b) / width, cuts, memo, NOT_KNOWN, true);
        if (second)
            second->flush(p);
    }
    if (second)
        second->flush(n);
}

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
    RunsMemo memo;
    // One scanner for both passes, so that the second reuses the first's
    // buffers for runs.
    StretchScanner scanner(settings);
    SeededScan second(text, adjacent_rules(), scanner, out.first, out.second, &memo);
    scan_text(text, spaced_rules(min_repeats), scanner, settings, out, &second, &memo);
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
    StretchScanner scanner(settings);
    scan_text(text, rules, scanner, settings, out, nullptr, nullptr);
    return out.finish(text.size());
}

} // namespace quintara::hangul
