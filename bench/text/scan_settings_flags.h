// The scan's settings from the filter benchmark's command line, so that the
// worth of each fast path is one command: run the benchmark with and without
// the switch and compare.
//   --no-vector-prefilter       candidate flags by the exact rule alone
//   --no-literal-short-rests    short rests by the direct scan, not literally
//   --release-span=N            hand the kept spans on at most once per N code units
//   --direct-budget=N           comparisons per syllable of a long stretch's direct scan
//   --direct-stretch-limit=N    stretches up to N syllables scanned directly
//   --lyndon-budget=N           0 takes every stretch's runs from Main-Lorentz
//   --runs-window=N             stretches over 4N syllables swept in windows of N
// The filter calls of the benchmark go through the engine with these
// settings, the same calls the public interface makes.
#pragma once

#include "hangul_repeat_scan.h"

#include <string>
#include <string_view>
#include <vector>

namespace quintara::bench {

// Takes the switches above out of argv, leaving the rest for Google
// Benchmark; exits with status 2 and a message on a bad value.
hangul::ScanSettings take_scan_settings(int& argc, char** argv);

// The settings in force, for the benchmark's context line, e.g.
// "defaults" or "--no-vector-prefilter --release-span=1".
std::string describe(const hangul::ScanSettings& settings);

// The filter in UTF-16 and in UTF-8 under `settings`, as the public
// interface runs it.
bool collapse_utf16(std::u16string_view text, int min_repeats, std::u16string& out,
                    const hangul::ScanSettings& settings);
void collapse_utf8(std::string_view text, int min_repeats, std::vector<std::string_view>& pieces,
                   const hangul::ScanSettings& settings);

} // namespace quintara::bench
