// Reading and writing JSON text: the strict reader and the fixed file form.
// Both work on text alone; the file functions (json_file.h) add the path to
// their errors.
#pragma once

#include "settings/json_value.h"

#include <string>
#include <string_view>

namespace quintara {

// Parses `bytes` as exactly one JSON text in UTF-8. A leading byte-order mark,
// a NUL byte, bytes that are not valid UTF-8, an empty text, anything but
// white space after the value and nesting deeper than 1000 levels fail. Where
// an object names a key twice, the last value counts and stands in the place
// of the first. Throws SettingsError naming the line and column of the first
// fault and what it is.
Json parse_json_text(std::string_view bytes);

// The file form of `value`: two spaces per level, one member or element per
// line, empty containers as {} and [], characters beyond ASCII as UTF-8, no
// final line break. Throws SettingsError when a string in `value` is not valid
// UTF-8.
std::string format_json_text(const Json& value);

// A short text of `value` for error messages: its type and, but for null, the
// start of its compact text, e.g. `array [500]`.
std::string describe_json_value(const Json& value);

} // namespace quintara
