// Where quintara-clean may cut valid UTF-8 text into chunks that it filters
// one by one with the same result as the whole text.
//
// Both passes of the filter match only Hangul syllables (U+AC00 to U+D7AF)
// and, in the first pass, whitespace between occurrences. A code point in
// neither class (a "cut point": punctuation, digits, Latin letters, but not
// line breaks, which are whitespace) is therefore inside no match of either
// pass and survives the first pass in place, so no match of the second pass
// crosses it either. Text cut right after a cut point filters piece by piece
// to the same bytes as whole. For example "네 네 네. 하하하" may be cut after
// "." into "네 네 네." and " 하하하", which give "네." and " 하", together the
// result for the whole line.
//
// tst_clean_parts checks the classes against the filter's own behaviour for
// every code point; tst_quintara_clean checks that files cut at many places
// give the bytes of one cut.
#pragma once

#include <cstddef>
#include <string_view>

namespace quintara::clean {

// Whether code point `c` is a cut point: neither a Hangul syllable nor one of
// the 29 whitespace code points.
bool is_cut_point(char32_t c);

// The length of the longest prefix of `bytes` that ends right after a cut
// point, or 0 when there is none. `bytes` is valid UTF-8 except that it may
// end inside a code point, which does not count. The first `known_uncut`
// bytes are known to hold no cut point (a code point that starts there is
// not looked at), which spares rescanning a stretch already searched.
std::size_t last_cut(std::string_view bytes, std::size_t known_uncut = 0);

// Of a window of `window` bytes in which last_cut found no cut point, the
// prefix known to hold none: all but the last three bytes, which may be the
// start of a code point that the window cut short.
std::size_t known_uncut_after(std::size_t window);

// The end of the first chunk of `text` (valid UTF-8) when it is cut into
// chunks of about `chunk_bytes` (at least 1): the whole text when it is no
// longer; else right after the last cut point in its first `chunk_bytes`, or
// where there is none, in its first 2, 4, 8... times as many; the whole text
// when no cut point comes before its end.
std::size_t chunk_end(std::string_view text, std::size_t chunk_bytes);

} // namespace quintara::clean
