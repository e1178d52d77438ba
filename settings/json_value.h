// JSON values as the settings code holds them: objects keep their members in
// order.
#pragma once

#include <nlohmann/json.hpp>

namespace quintara {

// Any JSON value. Object members stay in file order when read; a changed
// value keeps its place and a new key is appended. A key occurs at most once
// per object.
using Json = nlohmann::ordered_json;

} // namespace quintara
