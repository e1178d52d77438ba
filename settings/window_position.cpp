// Reading and recording window positions in a settings object.
#include "settings/window_position.h"

#include "settings/json_text.h"

#include <cmath>
#include <limits>

namespace quintara {

namespace {

constexpr char WINDOW_POSITIONS_KEY[] = "window_positions";

std::string entry_name(const std::string& window_key)
{
    return std::string(WINDOW_POSITIONS_KEY) + "." + window_key;
}

// The settings object itself, and its window_positions member where present,
// must be objects; nullptr when the member is missing.
const Json* window_positions_of(const Settings& settings)
{
    if (!settings.is_object())
        throw SettingsError("the settings are " + describe_json_value(settings) +
                            ", not an object");
    const auto found = settings.find(WINDOW_POSITIONS_KEY);
    if (found == settings.end())
        return nullptr;
    if (!found->is_object())
        throw SettingsError(std::string(WINDOW_POSITIONS_KEY) + " is " +
                            describe_json_value(*found) + ", not an object");
    return &*found;
}

// An entry that stands for "no position": the window goes to the fallback.
bool is_empty_entry(const Json& entry)
{
    switch (entry.type()) {
    case Json::value_t::null:
        return true;
    case Json::value_t::boolean:
        return !entry.get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return entry.get<double>() == 0.0;
    case Json::value_t::array:
    case Json::value_t::object:
        return entry.empty();
    case Json::value_t::string:
        return entry.get_ref<const std::string&>().empty();
    default:
        return false;
    }
}

// One coordinate of a position. Only numbers are coordinates: a string, null,
// array, object, true or false fails. An integer must lie within the range of
// int, the toolkit's coordinate type, and is used unchanged. A number with a
// fraction part (or written with an exponent) is rounded to the nearest
// integer, halves away from zero, and must then lie within that range too.
int coordinate(const Json& element, const std::string& name)
{
    constexpr auto INT_LOW = std::numeric_limits<int>::min();
    constexpr auto INT_HIGH = std::numeric_limits<int>::max();
    const auto out_of_range = [&] {
        return SettingsError(name + " is " + describe_json_value(element) +
                             ", outside the coordinate range " + std::to_string(INT_LOW) + " to " +
                             std::to_string(INT_HIGH));
    };
    switch (element.type()) {
    case Json::value_t::number_integer: {
        const auto value = element.get<std::int64_t>();
        if (value < INT_LOW || value > INT_HIGH)
            throw out_of_range();
        return int(value);
    }
    case Json::value_t::number_unsigned: {
        const auto value = element.get<std::uint64_t>();
        if (value > std::uint64_t(INT_HIGH))
            throw out_of_range();
        return int(value);
    }
    case Json::value_t::number_float: {
        const double value = std::round(element.get<double>());
        if (!(value >= double(INT_LOW) && value <= double(INT_HIGH)))
            throw out_of_range();
        return int(value);
    }
    default:
        throw SettingsError(name + " is " + describe_json_value(element) + ", not a number");
    }
}

} // namespace

QPoint window_position_from(const Settings& settings, const std::string& window_key)
{
    const Json* positions = window_positions_of(settings);
    if (positions == nullptr)
        return FALLBACK_WINDOW_POSITION;
    const auto found = positions->find(window_key);
    if (found == positions->end() || is_empty_entry(*found))
        return FALLBACK_WINDOW_POSITION;
    const Json& entry = *found;
    const std::string name = entry_name(window_key);
    if (!entry.is_array() || entry.size() < 2)
        throw SettingsError(name + " is " + describe_json_value(entry) +
                            ", not a position: an array of at least two numbers");
    return QPoint(coordinate(entry[0], name + "[0]"), coordinate(entry[1], name + "[1]"));
}

void store_window_position(Settings& settings, const std::string& window_key, QPoint position)
{
    window_positions_of(settings);
    settings[WINDOW_POSITIONS_KEY][window_key] = Json::array({position.x(), position.y()});
}

} // namespace quintara
