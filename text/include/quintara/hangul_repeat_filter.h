// The Hangul repeat filter, the one public header of the quintara_text
// library. It collapses a word of Hangul syllables (U+AC00 to U+D7AF)
// repeated several times in a row into one occurrence, in two passes:
//   1. min_repeats + 1 or more occurrences of a word of one or more
//      syllables, back to back or with whitespace between them, become one;
//   2. on that result, two or more back-to-back occurrences of a word of two
//      or more syllables become one.
// At each position the longest word that reaches the count wins, and each
// pass scans left to right once, so the filter is not idempotent: seven 하
// give 하하하. Everything else is passed through unchanged. min_repeats is
// the number of repetitions that must follow a first occurrence in the first
// pass; values below 1 behave as 1.
//
// The filter is stateless and safe to call from any thread. Its time is
// O(n log n) in the worst case, whatever the input (a test counts its steps
// on inputs built to make each of its stages do its most work, against
// 6 n log2 n), and its memory is linear in the text's length: on one
// stretch of Hangul and whitespace alone, the memory benchmark's inputs of
// 50 KB to 16 MiB through quintara-clean take up to 4 bytes per byte of
// UTF-8 (3.96 at most) everywhere but on the Thue-Morse word from 2^20
// syllables without whitespace, where runs start to be found window by
// window, to 5 MiB: up to 4.9 there (see the README).
//
// Text comes in UTF-16 or UTF-8; the UTF-8 forms read valid UTF-8 as it is,
// without transcoding it, and can give the result as views of the input.
// The QString form is declared only where QUINTARA_TEXT_QT is defined, as
// the quintara_text_qt library, which holds that form, does for the targets
// that link it; the installed package is Qt-free and never declares it. The
// header is C++17.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#if defined(QUINTARA_TEXT_QT)
#include <QString>
#endif

namespace quintara {

// The code points a unit is made of: U+AC00 to U+D7AF, the whole Hangul
// Syllables block, unassigned code points at its end included.
constexpr bool is_hangul_syllable(char32_t c)
{
    return c >= 0xAC00 && c <= 0xD7AF;
}

// The 29 code points that may stand between spaced occurrences: U+0009 to
// U+000D, U+001C to U+0020, U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028,
// U+2029, U+202F, U+205F and U+3000. Zero-width characters (U+200B, U+2060,
// U+FEFF) and U+180E are not among them.
constexpr bool is_repeat_whitespace(char32_t c)
{
    // Syllables and most other text lie above the class: one comparison.
    if (c > 0x3000)
        return false;
    if (c <= 0x20)
        return (c >= 0x09 && c <= 0x0D) || c >= 0x1C;
    if (c < 0x85)
        return false;
    switch (c) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

// UTF-16 ---------------------------------------------------------------------

// The filtered text.
std::u16string remove_strong_korean_repeats(std::u16string_view text, int min_repeats = 2);

// Returns false when the text comes back unchanged, leaving `out` untouched;
// otherwise true with the result, which is then shorter than `text`, in `out`.
bool collapse_korean_repeats(std::u16string_view text, int min_repeats, std::u16string& out);

// Appends to `pieces` the views of `text` whose concatenation, in order, is
// the result: `text` itself when nothing changes, nothing for an empty text.
// Nothing is copied.
void collapse_korean_repeats(std::u16string_view text, int min_repeats,
                             std::vector<std::u16string_view>& pieces);

// UTF-8 ----------------------------------------------------------------------

// The filtered text of `text`, which must be valid UTF-8.
std::string remove_strong_korean_repeats_utf8(std::string_view text, int min_repeats = 2);

// Appends to `pieces` the views of `text` (valid UTF-8) whose concatenation,
// in order, is the result: `text` itself when nothing changes, nothing for an
// empty text. Ready for writev, with nothing copied.
void collapse_korean_repeats_utf8(std::string_view text, int min_repeats,
                                  std::vector<std::string_view>& pieces);

// Qt -------------------------------------------------------------------------

#if defined(QUINTARA_TEXT_QT)
// The filtered text; a text that nothing matches comes back as the same
// shared QString.
QString remove_strong_korean_repeats(const QString& text, int min_repeats = 2);
#endif

} // namespace quintara
