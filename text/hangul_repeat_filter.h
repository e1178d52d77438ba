// The Hangul repeat filter on Qt strings, as the application offers it. It
// collapses a word of Hangul syllables (U+AC00 to U+D7AF) repeated several
// times in a row into one occurrence, in two passes:
//   1. min_repeats + 1 or more occurrences of a word of one or more syllables,
//      back to back or with whitespace between them, become one;
//   2. on that result, two or more back-to-back occurrences of a word of two
//      or more syllables become one.
// At each position the longest word that reaches the count wins, and each
// pass scans left to right once, so the filter is not idempotent. Everything
// else is passed through unchanged. Stateless and safe to call from any
// thread; worst-case time O(n log n) and memory O(n) in the text's length.
#pragma once

#include <QString>

// min_repeats is the number of repetitions that must follow a first
// occurrence in the first pass; values below 1 behave as 1.
QString remove_strong_korean_repeats(const QString& text, int min_repeats = 2);
