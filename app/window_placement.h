// Placing real windows at their recorded positions, and recording where a
// window stands, in a settings object.
#pragma once

#include "settings/settings_error.h"
#include "settings/settings_object.h"

#include <string>

class QWidget;

namespace quintara {

// Moves `window` to the position recorded under `window_key` in `settings`
// (see window_position_from), at once and again from a zero-delay timer bound
// to the window, so that whatever places the window before the event loop's
// next pass is overridden and a destroyed window is not touched. Throws
// SettingsError, without moving the window or starting the timer, when the
// entry gives no position.
void restore_window_position(QWidget& window, const Settings& settings,
                             const std::string& window_key);

// Stores window.pos() under `window_key` in `settings` (see
// store_window_position). Throws SettingsError, leaving `settings` unchanged,
// when `settings` or its window_positions member is not an object.
void save_window_position(const QWidget& window, Settings& settings, const std::string& window_key);

} // namespace quintara
