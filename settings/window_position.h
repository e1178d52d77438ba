// Window-position memory: recording a window's position in a settings object
// and placing a window at its recorded position.
#pragma once

#include "settings/settings_error.h"
#include "settings/settings_object.h"

#include <QPoint>
#include <string>

class QWidget;

namespace quintara {

// Where a window goes when its entry is missing or empty.
inline constexpr QPoint FALLBACK_WINDOW_POSITION{300, 200};

// Moves `window` to the position recorded under `window_key` in the
// window_positions member of `settings`, at once and again from a zero-delay
// timer bound to the window, so that whatever places the window before the
// event loop's next pass is overridden and a destroyed window is not touched.
// A missing window_positions member or key, and an empty entry (null, false,
// 0, [], {}, ""), give FALLBACK_WINDOW_POSITION; otherwise the entry must be
// an array whose first two elements (x, y) are numbers within the range of
// int, fractions rounded to the nearest integer, halves away from zero. Throws
// SettingsError, without moving the window or starting the timer, when
// `settings` or window_positions is not an object or the entry is no position.
void restore_window_position(QWidget& window, const Settings& settings,
                             const std::string& window_key);

// Stores [x, y] of window.pos() under `window_key` in the window_positions
// member of `settings`: an existing entry is replaced in place, a new key is
// appended, and a missing window_positions member is appended as the last
// member. Throws SettingsError, leaving `settings` unchanged, when `settings`
// or its window_positions member is not an object.
void save_window_position(const QWidget& window, Settings& settings, const std::string& window_key);

} // namespace quintara
