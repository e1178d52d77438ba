// Building a Json value from the JSON parser's events in time linear in the
// text: what the reader uses in place of the library's own builder.
#pragma once

#include "settings/json_value.h"

#include <string_view>

namespace quintara {

// Parses `text` as one JSON text, with only white space after the value, and
// returns its value. Objects keep their members in text order; a key given
// twice keeps the place of the first and takes the last value. Throws what
// the library's parse throws: Json::parse_error at the byte where the text
// goes wrong, Json::out_of_range for a number too large for a double.
Json build_json(std::string_view text);

// Whether `text` begins with one whole JSON value, whatever follows it.
// Builds nothing.
bool begins_with_json_value(std::string_view text);

} // namespace quintara
