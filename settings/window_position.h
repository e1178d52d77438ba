// Window positions in a settings object: the point that a window's entry
// stands for, and recording a point as an entry. Qt Core only; placing real
// windows is app/window_placement.h.
#pragma once

#include "settings/settings_error.h"
#include "settings/settings_object.h"

#include <QPoint>
#include <string>

namespace quintara {

// Where a window goes when its entry is missing or empty.
inline constexpr QPoint FALLBACK_WINDOW_POSITION{300, 200};

// The position recorded under `window_key` in the window_positions member of
// `settings`. A missing window_positions member or key, and an empty entry
// (null, false, 0, [], {}, ""), give FALLBACK_WINDOW_POSITION; otherwise the
// entry must be an array whose first two elements (x, y) are numbers within
// the range of int, fractions rounded to the nearest integer, halves away
// from zero; later elements are ignored. Throws SettingsError when `settings`
// or window_positions is not an object or the entry is no position.
QPoint window_position_from(const Settings& settings, const std::string& window_key);

// Stores [x, y] of `position` under `window_key` in the window_positions
// member of `settings`: an existing entry is replaced in place, a new key is
// appended, and a missing window_positions member is appended as the last
// member. Throws SettingsError, leaving `settings` unchanged, when `settings`
// or its window_positions member is not an object.
void store_window_position(Settings& settings, const std::string& window_key, QPoint position);

} // namespace quintara
