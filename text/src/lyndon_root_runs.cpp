// Runs from their Lyndon roots.
//
// The method
// ----------
// A Lyndon word is a string smaller than each of its proper suffixes; it is
// primitive, and none of those suffixes is also a prefix of it. The runs
// theorem (Bannai, I, Inenaga, Nakashima, Takeda and Tsuruta, 2017) ties
// every run to such words. Take a run [a, b) of period p and, of two orders
// on the code units (the alphabet's and its reverse), the one in which s[b],
// the code unit after the run, comes before s[b - p]; the end of the text
// comes before everything in both. Every rotation of the run's period that
// is a Lyndon word in that order, [i, i + p) inside the run, is the longest
// Lyndon word that starts at i: suffix i + p agrees with suffix i up to b,
// where it is the smaller, and no suffix in between is smaller, since the
// root's proper suffixes are greater than it and not its prefixes. The
// longest Lyndon word at i ends at i's next smaller suffix: the first j > i
// whose suffix is smaller than suffix i.
//
// So, in each order and for every position i, with j its next smaller
// suffix, p = j - i, f the code units that suffixes i and j share (the
// extension) and g those that s[0, i) and s[0, j) share at their ends (the
// extension back): [i - g, j + f) is the longest stretch around [i, j) with
// period p, and it is a run of smallest period p exactly when g + f >= p (a
// smaller period would, by Fine and Wilf, divide p, and [i, j) is
// primitive). Each run is reported once, from its first root (g < p). The
// order in which it is found is the one above, because suffixes i and j
// first differ at s[j + f] = s[b] against s[i + f] = s[b - p]; a run that
// ends at the text's end is found in both, and kept from the alphabet's.
//
// Worked example, aabab, letters for syllables, with the runs aa = [0, 2)
// and abab = [1, 5). In the alphabet's order the next smaller suffix of 1
// is 3: ab is a prefix of abab and so smaller, and bab is greater. They
// share f = 2, and g = 0 back (s[0] = a, s[2] = b): [1, 5) with period 2,
// and 0 + 2 >= 2, the run abab. In the reversed order (b before a), the
// next smaller suffix of 0 is 1: aabab and abab share f = 1, then b comes
// first. With g = 0, [0, 2) is the run aa. Position 2 in the reversed order
// finds abab again, at the text's end, and leaves it to the alphabet's.
//
// The next smaller suffixes come from right to left: the candidates for i
// are i + 1, then its next smaller suffix, then that one's, each smaller
// than the last, until one is smaller than suffix i. A candidate's shared
// extension with the one before it mostly settles the comparison with
// suffix i without reading the text: shorter than what suffix i shares with
// the candidate, the next candidate is smaller than suffix i; longer, it
// differs from suffix i just where the candidate did. Only when the two are
// equal is the text compared, from there on. Every candidate passed over is
// passed over for good, so the walks are linear, and the next smaller
// suffixes still to be read are those of one chain, kept as a stack.
//
// Extensions
// ----------
// Compared one code unit at a time, extensions would be quadratic on a
// periodic text: in one syllable repeated, suffixes i and i + 1 share
// everything to the end. So each distance d keeps boxes (MatchBoxes) of
// the matches s[x] == s[x + d] found so far, one from the last extension
// forward and one from the last extension back. An extension that starts
// inside its box takes the box's far end; one forward compares only until
// it reaches the box and then takes the box's far end. The scan moves
// from right to left, so the extensions at one distance mostly move the
// same way and each box is passed once; the boxes serve both orders, being
// facts about the text (the filter benchmark's one_syllable and
// word_changed_end with --direct-budget=0, which sends their stretch to its
// runs, show it). That is not a proof of linear time (Ellert and
// Fischer's linear algorithm, 2021, needs more machinery), so the
// extensions run under a WorkBudget, and the runs finder turns to
// Main-Lorentz when it is spent.
//
// Glossary: root, a rotation of a run's period that is a Lyndon word;
// next smaller suffix, as above; shared, the extension between a position
// and its next smaller suffix; box, as above.
//
// Tests: tests/text/tst_repetition_runs.cpp compares the runs found here,
// those of Main-Lorentz and those of a budget that runs out part way with
// runs enumerated from the definition; the reference comparison of the
// filter (tests/text/reference_check.cpp) takes long stretches through the
// runs both ways.
#include "lyndon_root_runs.h"

#include "work_counts.h"

#include <cstring>
#include <new>

namespace quintara::hangul {

namespace {

void append_run(std::vector<RepetitionRun>& runs, std::size_t begin, std::size_t end,
                std::size_t period)
{
    runs.push_back({.begin = static_cast<std::uint32_t>(begin),
                    .end = static_cast<std::uint32_t>(end),
                    .period = static_cast<std::uint32_t>(period)});
}

void append_run(std::vector<PackedRun>& runs, std::size_t begin, std::size_t end,
                std::size_t period)
{
    runs.push_back(packed(begin, end, period));
}

} // namespace

template <typename Run>
bool LyndonRootRuns::find(std::u16string_view s, std::vector<Run>& runs, WorkBudget budget)
{
    s_ = s;
    budget_ = budget;
    if (s.size() < 2)
        return true;
    reserve_chain(s.size());
    clear_boxes(s.size());
    const std::size_t first_run = runs.size();
    find_in_order<false>(runs);
    if (!budget_.spent())
        find_in_order<true>(runs);
    if (!budget_.spent())
        return true;
    runs.resize(first_run);
    return false;
}

// No box forward yet; back, the empty box at 0, before which nothing can
// match: all zero bits. A string longer than the boxes kept gets fresh
// memory from calloc, which a long allocation has from pages that are not
// touched until a box on them is written; the boxes kept are zeroed.
void LyndonRootRuns::clear_boxes(std::size_t count)
{
    if (count > boxes_capacity_) {
        boxes_.reset();
        boxes_capacity_ = 0;
        auto* boxes = static_cast<MatchBoxes*>(std::calloc(count, sizeof(MatchBoxes)));
        if (!boxes)
            throw std::bad_alloc();
        boxes_.reset(boxes);
        boxes_capacity_ = count;
        return;
    }
    std::memset(boxes_.get(), 0, count * sizeof(MatchBoxes));
}

void LyndonRootRuns::reserve_chain(std::size_t count)
{
    if (count <= chain_capacity_)
        return;
    chain_.reset();
    chain_capacity_ = 0;
    auto* chain = static_cast<ChainLink*>(std::malloc(count * sizeof(ChainLink)));
    if (!chain)
        throw std::bad_alloc();
    chain_.reset(chain);
    chain_capacity_ = count;
}

template <bool reversed, typename Run> void LyndonRootRuns::find_in_order(std::vector<Run>& runs)
{
    const char16_t* s = s_.data();
    const std::size_t n = s_.size();
    const auto before = [](char16_t a, char16_t b) { return reversed ? b < a : a < b; };
    // The chain holds at most one link per position to the right of i.
    ChainLink* chain = chain_.get();
    std::size_t links = 0;
    chain[links++] = {.next = static_cast<std::uint32_t>(n), .shared = 0};
    for (std::size_t i = n - 1; i-- > 0;) {
        std::size_t j = i + 1;
        std::size_t l = s[i] == s[j] ? extension(i, 1, 1) : 0;
        // l is what suffixes i and j share; suffix n, the empty one, shares
        // nothing and is smaller than all.
        std::size_t passed = 1;
        while (j + l < n && !before(s[j + l], s[i + l])) {
            ++passed;
            // j, on top of the chain, is passed over for good.
            const ChainLink candidate = chain[--links];
            j = candidate.next;
            if (l > candidate.shared) {
                l = candidate.shared;
                break;
            }
            if (l == candidate.shared && j < n)
                l = extension(i, j - i, l);
        }
        chain[links++] = {.next = static_cast<std::uint32_t>(j),
                          .shared = static_cast<std::uint32_t>(l)};
        count_work(WorkStage::runs_finder, passed);
        if (budget_.spent())
            return;

        const std::size_t p = j - i;
        if (l == 0 || (reversed && j + l == n))
            continue;
        const std::size_t back = i > 0 && s[i - 1] == s[j - 1] ? extension_back(i, p) : 0;
        if (back < p && back + l >= p)
            append_run(runs, i - back, j + l, p);
    }
}

// What suffixes i and i + d share, given that they share at least `known`.
std::size_t LyndonRootRuns::extension(std::size_t i, std::size_t d, std::size_t known)
{
    MatchBoxes& box = boxes_[d];
    if (box.forward_begin <= i + known && i < box.forward_end_after)
        return box.forward_end_after - 1 - i;
    const char16_t* s = s_.data();
    const std::size_t limit = s_.size() - d;
    // A box further right is reached when everything up to it matches.
    // No box forward (all zero) is never ahead.
    const bool ahead = box.forward_begin > i + known;
    const std::size_t stop = ahead ? box.forward_begin : limit;
    std::size_t x = i + known;
    while (x < stop && s[x] == s[x + d])
        ++x;
    budget_.charge(x - (i + known) + 1);
    const std::size_t end = ahead && x == stop ? box.forward_end_after - 1 : x;
    box.forward_begin = static_cast<std::uint32_t>(i);
    // end <= s_.size() - d, so end + 1 fits.
    box.forward_end_after = static_cast<std::uint32_t>(end + 1);
    return end - i;
}

// What s[0, i) and s[0, i + d) share at their ends.
std::size_t LyndonRootRuns::extension_back(std::size_t i, std::size_t d)
{
    MatchBoxes& box = boxes_[d];
    if (box.backward_begin <= i && i <= box.backward_end)
        return i - box.backward_begin;
    // Unlike forward, an extension back that runs into the box further left
    // was never seen, on the benchmark's families or on random strings, so
    // it is not looked for.
    const char16_t* s = s_.data();
    std::size_t x = i;
    while (x > 0 && s[x - 1] == s[x - 1 + d])
        --x;
    budget_.charge(i - x + 1);
    box.backward_begin = static_cast<std::uint32_t>(x);
    box.backward_end = static_cast<std::uint32_t>(i);
    return i - x;
}

template bool LyndonRootRuns::find(std::u16string_view, std::vector<RepetitionRun>&, WorkBudget);
template bool LyndonRootRuns::find(std::u16string_view, std::vector<PackedRun>&, WorkBudget);

} // namespace quintara::hangul
