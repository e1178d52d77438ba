// Writing JSON text in the file form, and short descriptions of values for
// error messages. The reader is in json_reader.cpp.
#include "settings/json_text.h"

#include "settings/settings_error.h"

#include <cstddef>

namespace quintara {

namespace {

constexpr std::size_t DESCRIPTION_LIMIT = 60;

} // namespace

std::string format_json_text(const Json& value)
{
    try {
        return value.dump(2, ' ', false, Json::error_handler_t::strict);
    } catch (const Json::type_error&) {
        throw SettingsError("a string in the value is not valid UTF-8");
    }
}

std::string describe_json_value(const Json& value)
{
    if (value.is_null())
        return "null";
    std::string text = value.dump(-1, ' ', true, Json::error_handler_t::replace);
    if (text.size() > DESCRIPTION_LIMIT)
        text = text.substr(0, DESCRIPTION_LIMIT) + "...";
    return std::string(value.type_name()) + " " + text;
}

} // namespace quintara
