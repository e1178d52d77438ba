// Adversarial inputs for the Hangul repeat filter: for each stage of its scan,
// texts built to make that stage do the most work it can. Shared by the test
// that counts the scan's work and by the benchmarks that time it. Qt-free.
//
// Every family is made from its own fixed seed (std::mt19937_64, whose output
// the standard fixes, reduced with %), so a family's text is the same on
// every machine and at every call. The families, in order, and what each
// drives:
//
// Texts over few syllables, one stretch without whitespace
//   one_syllable, one_syllable_then_different: one period over the whole
//     stretch; the first pass's count and the chosen unit's end.
//   random_two_syllables, random_three_syllables: a square or cube at
//     almost every position, so every position is flagged, the direct scan
//     spends its budget, the runs finder meets runs of every short period
//     and the first pass cuts every few syllables inside one stretch.
//   random_syllables: over the whole syllable block; nearly nothing
//     repeats, every stage's cost per position when nothing is found.
//   thue_morse: overlap-free over two syllables, so with min_repeats 2 or 3
//     the first pass finds nothing and the second pass a square at every
//     position; with 1 the first pass cuts a square every few syllables.
//   square_free_ternary: no square at all over three syllables, so nothing
//     matches although every position is flagged and near-matches are long.
//   fibonacci, tribonacci: the most runs a word of the length can have,
//     with long extensions: the search for runs from Lyndon roots and its
//     budget, and Main-Lorentz behind it.
//   word_changed_end: one long run whose last period breaks: every
//     candidate's count runs almost to the end before it fails.
//
// First-pass cuts inside one long stretch
//   cuts_in_long_stretch: random syllables with one syllable four times
//     every few syllables: the first pass cuts every few syllables, and its
//     result stays one long stretch for the second pass to assemble.
//   word_cuts_in_long_stretch: the same with a word of two or three
//     syllables four times back to back.
//   cuts_in_two_syllable_stretch: the cuts inside random text over two
//     syllables, so that the assembled stretch is full of squares too.
//   cuts_across_every_stretch: "a a a ab b b bc ...": every match goes on
//     into the next stretch, so no stretch start is free of cuts and the
//     kept spans can never be handed on early; the cut lists grow with the
//     text.
//
// Second pass
//   squares_never_cubes: words of two to eight random syllables, each
//     written exactly twice back to back: with min_repeats 2 or more the
//     first pass never matches and the second pass cuts a square every few
//     syllables of one long stretch; with 1 the first pass cuts them all.
//   squares_over_three_syllables: factors of the square-free ternary word,
//     each twice: squares that overlap other near-squares.
//   many_seeds: many short stretches, each with one back-to-back repeat of
//     a short word, so that the second pass takes a seed at every stretch.
//
// Runs
//   runs_of_every_period: blocks w^k for every period p of w from 1 to 128
//     and k from 2 to 5, w random over three syllables, back to back: runs
//     of every period, nested and touching.
//
// Short stretches: the literal strategy and the unbudgeted direct scan
//   tiny_stretches_two_syllables: stretches of 1 to 16 random syllables
//     over two, between single spaces: flagged short rests, counts that go
//     on across whitespace.
//   short_stretches_two_syllables: stretches of 17 to 64 random syllables
//     over two, each ended by a full stop: longer than the literal
//     strategy takes, around the length up to which the direct scan runs
//     without a budget.
//
// Chains across whitespace
//   spaced_singles: "하 " over the whole text, one chain, also with a
//     min_repeats that no count reaches.
//   spaced_singles_in_chains: chains of 1,500 single syllables ended by a
//     full stop, with min_repeats 1,499 (matches each chain) and 1,500
//     (just fails on every one).
//   spaced_word_chains: chains of 1,000 copies of a word of one to three
//     syllables between spaces, chain after chain across a space, with
//     min_repeats 1,000, just above the chain's count.
//   chains_root_mismatch: stretches of a root (one to three syllables)
//     repeated one to six times, half of them with one more syllable at the
//     end: chains of the same root whose stretches differ at their ends.
//   long_whitespace_runs: one or two copies of a syllable between runs of
//     1 to 4,000 whitespace code points (space, tab, line feed, U+3000,
//     U+00A0): the whitespace passed over between occurrences.
//   mixed_whitespace_chains: chains of a one- or two-syllable word whose
//     separators are drawn from space, U+3000, U+00A0, U+2028, tab and line
//     feed (one to three of them), the word changing now and then; the
//     separators are multi-byte in UTF-8.
//   long_stretch_then_same_root: long periodic stretches (a root of one to
//     three syllables, 2,000 to 20,000 syllables) each followed by a space
//     and a stretch that starts with the same root and ends in another
//     syllable: a long rest whose unit goes on into the next stretch.
//   thue_morse_stretches_spaced: three copies of a Thue-Morse stretch of
//     4,096 syllables between spaces, the third one changed at its end:
//     every position's rest is compared with the next stretch's start.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace adversarial {

struct Family {
    std::string name;             // snake_case, e.g. "random_two_syllables"
    std::string aims_at;          // one line: which stage it drives hardest and how
    std::vector<int> min_repeats; // every value it is to be run with; 1 always among them
};

// Every family, in a fixed order.
const std::vector<Family>& families();

// The family's text at about `length` UTF-16 code units (exactly `length`
// unless the shape needs whole words), from a fixed seed per family. Throws
// std::invalid_argument for a family that families() does not hold.
std::u16string make_text(const Family& family, std::size_t length);

} // namespace adversarial
