// The user's own settings file: where it lies, and loading and saving it.
// The one place in settings/ that asks the platform where the file is.
#pragma once

#include "settings/settings_object.h"

#include <QString>

namespace quintara {

// The settings file's name in the application-data directory.
inline constexpr char SETTINGS_FILE_NAME[] = "setting.json";

// The full path of setting.json in app_support_dir(), formed anew at each call.
QString settings_file_path();

// load_settings(settings_file_path()).
Settings load_settings();

// save_settings(settings_file_path(), settings).
void save_settings(const Settings& settings);

} // namespace quintara
