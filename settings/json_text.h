// Reading and writing JSON text: the strict reader and the fixed file form.
#pragma once

#include "settings/settings_object.h"

#include <QString>
#include <string>
#include <string_view>

namespace quintara {

// Parses `bytes` as exactly one JSON text in UTF-8. Unlike the underlying
// parser, a leading byte-order mark is rejected. Bytes that are not valid
// UTF-8, an empty text and anything but white space after the value fail too.
// Where an object names a key twice, the last value counts and stands in the
// place of the first. Throws SettingsError naming `source` and, for a syntax
// error, the line, column and byte.
Settings parse_json_text(std::string_view bytes, const QString& source);

// The file form of `value`: two spaces per level, one member or element per
// line, empty containers as {} and [], characters beyond ASCII as UTF-8, no
// final line break. Throws SettingsError naming `destination` when a string in
// `value` is not valid UTF-8.
std::string format_json_text(const Settings& value, const QString& destination);

// A short text of `value` for error messages: its type and, but for null, the
// start of its compact text, e.g. `array [500]`.
std::string describe_json_value(const Settings& value);

} // namespace quintara
