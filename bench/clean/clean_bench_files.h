// The generated input files of the whole-process benchmarks, as UTF-8: about
// 10 MB of transcript-like Korean, of Latin text, of subtitles and of Korean
// with English words, a large
// transcript-like file made of one block written again and again, and files
// that are one stretch of Hangul syllables and whitespace, which no chunk
// cut can split, in the shapes that cost the filter the most memory.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// UTF-8 of text from the benchmark generators (no surrogates in them), cut
// at a code point boundary to at most `bytes` bytes.
std::string transcript_like_korean_utf8(std::size_t bytes);
std::string latin_text_utf8(std::size_t bytes);
std::string subtitle_srt_utf8(std::size_t bytes);
std::string korean_with_english_utf8(std::size_t bytes);

// Writes `bytes` bytes of transcript-like Korean to `path` (a 16 MiB block
// repeated, its last copy cut at a code point boundary); false on failure.
bool write_large_transcript(const std::string& path, std::size_t bytes);

// Writes `contents` to `path`; false on failure.
bool write_file(const std::string& path, const std::string& contents);

// The shapes of one-stretch files, in a fixed order: "ha_space" ("하 "
// repeated), "random_words_spaced" (words of one to four random syllables
// between single spaces), "two_syllable_stretches_below_windowed" (random
// text over two syllables in stretches of 2^20 - 1 syllables, one short of
// those whose runs are found window by window, between single spaces), then
// every adversarial family whose text holds only syllables and whitespace,
// by its name.
std::vector<std::string> stretch_shapes();

// Writes `bytes` bytes (or just under, to end on a code point) of one
// stretch of `shape` to `path`. The first three shapes are generated as they
// are written, so any size is cheap; a family's text is made whole, about
// twice the file's size in memory. False, with errno set, when the file
// cannot be written; throws std::invalid_argument for an unknown shape.
bool write_stretch(const std::string& shape, const std::string& path, std::size_t bytes);
