// The settings object: the JSON object that the settings file holds.
#pragma once

#include "settings/json_value.h"

namespace quintara {

// A settings object is a Json whose top-level value is an object; the
// operations that take one check that it is. Any other JSON value is a Json.
using Settings = Json;

} // namespace quintara
