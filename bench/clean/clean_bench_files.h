// The generated input files of the whole-process benchmarks, as UTF-8: about
// 10 MB of transcript-like Korean and of Latin text, and a large
// transcript-like file made of one block written again and again.
#pragma once

#include <cstddef>
#include <string>

// UTF-8 of text from the benchmark generators (no surrogates in them), cut
// at a code point boundary to at most `bytes` bytes.
std::string transcript_like_korean_utf8(std::size_t bytes);
std::string latin_text_utf8(std::size_t bytes);

// Writes `bytes` bytes of transcript-like Korean to `path` (a 16 MiB block
// repeated, its last copy cut at a code point boundary); false on failure.
bool write_large_transcript(const std::string& path, std::size_t bytes);

// Writes `contents` to `path`; false on failure.
bool write_file(const std::string& path, const std::string& contents);
