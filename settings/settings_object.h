// The settings object: a JSON value whose objects keep their members in order.
#pragma once

#include <nlohmann/json.hpp>

namespace quintara {

// Members stay in file order when read; a changed value keeps its place and a
// new key is appended. The settings object proper is one whose top-level value
// is an object; the same type holds every nested value and any JSON value
// passed to save_setting_item.
using Settings = nlohmann::ordered_json;

} // namespace quintara
