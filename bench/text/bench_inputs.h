// Inputs for the Hangul repeat filter benchmark, made from fixed seeds:
// transcript-like Korean, Latin text without Hangul, subtitles, Korean with
// English words, and the families of
// syllable runs that make backtracking engines slow.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct BenchInput {
    std::string name;
    std::u16string text;
    int min_repeats;
};

// Words of one to four syllables with spaces, some punctuation and line
// breaks; about 2% of words repeated two to six times with spaces between
// and 1% repeated back to back.
std::u16string transcript_like_korean(std::size_t length);

// Lower-case Latin words with spaces, punctuation and line breaks.
std::u16string latin_text(std::size_t length);

// A subtitle file in the SRT layout: blocks of an index line, a
// "00:00:01,000 --> 00:00:03,500" line and one or two lines of Korean words
// (repeated as in transcript-like Korean, some lines ending in punctuation),
// each block ended by a blank line.
std::u16string subtitle_srt(std::size_t length);

// Transcript-like Korean in which 15% of the words are lower-case Latin
// words.
std::u16string korean_with_english(std::size_t length);

// The pathological families at `length` code units: random syllables with no
// whitespace, Thue-Morse and Fibonacci words over two syllables, one syllable
// repeated, a short word repeated with its last syllable changed, and single
// syllables between single spaces with min_repeats above their number.
std::vector<BenchInput> pathological_families(std::size_t length);

// Single syllables between single spaces, with a full stop after every
// `chain` of them: chains that a minimum count above `chain` never matches.
BenchInput spaced_singles_in_chains(std::size_t length, std::size_t chain, int min_repeats);
