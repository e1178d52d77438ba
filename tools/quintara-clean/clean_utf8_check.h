// UTF-8 validation for quintara-clean: a vector validator says whether bytes
// are valid (the fastest form this processor runs, clean_utf8_forms.h), and
// only once it has said no does a scalar scan find the byte offset of the
// first bad sequence for the error message. Also the cut that lets a file be
// validated in windows of any size.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace quintara::clean {

// Whether `bytes` is well-formed UTF-8: no overlong forms, encoded
// surrogates, code points above U+10FFFF, stray continuation bytes or
// truncated sequences.
bool is_valid_utf8(std::string_view bytes);

// The offset of the first byte of the first ill-formed sequence in `bytes`,
// by the same rules, or nothing when all of `bytes` is valid. Everything
// before the offset is valid and no valid sequence starts at it. A scalar
// scan: call it to explain a failed is_valid_utf8, not to validate.
std::optional<std::size_t> first_invalid_utf8_offset(std::string_view bytes);

// The length of `bytes` without a sequence that is cut short by its end but
// could still be completed by the bytes that follow: at most three bytes are
// left over, and the prefix ends where a code point can start. Bytes that are
// wrong whatever follows stay in the prefix, so that validating it fails.
std::size_t completable_prefix_length(std::string_view bytes);

} // namespace quintara::clean
