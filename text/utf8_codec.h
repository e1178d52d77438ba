// Strict UTF-8 to UTF-16 and back, for the command-line tool: a decoding
// error reports the byte offset where the first invalid sequence starts.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace hangul {

// Appends the UTF-16 form of `bytes` to `out`. Rejects overlong forms,
// encoded surrogates, code points above U+10FFFF, stray continuation bytes and
// truncated sequences; returns the offset of the first byte of the offending
// sequence, or nothing when all of `bytes` is valid.
std::optional<std::size_t> decode_utf8(std::string_view bytes, std::u16string& out);

// Appends the UTF-8 form of `text` to `out`; an unpaired surrogate becomes
// U+FFFD.
void encode_utf8(std::u16string_view text, std::string& out);

} // namespace hangul
