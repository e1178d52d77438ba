// The settings file: its defaults, loading over the defaults, saving, and
// setting one nested entry of a JSON file. Every operation here works on the
// file it is given; settings_location.h has the forms for the user's own
// settings file.
#pragma once

#include "platform/file_replace.h"
#include "settings/json_value.h"
#include "settings/settings_error.h"
#include "settings/settings_object.h"

#include <QString>
#include <string>
#include <vector>

namespace quintara {

// A new object holding the seven default members, in their fixed order.
Settings get_default_settings();

// The top-level members of the settings file at `file_path` laid over the
// defaults: a default key takes the file's value in its own place, other keys
// follow in file order. The merge is shallow. With no file the defaults come
// back and no file is created. Throws SettingsError when the file cannot be
// read or parsed or its top-level value is not an object.
Settings load_settings(const QString& file_path);
// The same for the file named in an open directory, read relative to it.
Settings load_settings(const FileInDirectory& file);

// Writes exactly the members of `settings`, in order, to the file at
// `file_path` in the file form, replacing it in one rename. Throws
// SettingsError when `settings` is not an object or the file cannot be
// written; the old file is then left as it was.
void save_settings(const QString& file_path, const Settings& settings);
// The same for the file named in an open directory, written relative to it.
void save_settings(const FileInDirectory& file, const Settings& settings);

// Sets the entry that `key_path` names in the JSON file at `file_path` (used
// as given) to `value` and writes the whole file back in the file form. A file
// that does not exist counts as an empty object; missing objects on the way
// are appended and non-object values on the way are replaced in place by new
// objects. Throws SettingsError, before anything is written, when the file
// cannot be read or parsed, its top-level value is not an object or `key_path`
// is empty, and when the file cannot be written.
void save_setting_item(const QString& file_path, const std::vector<std::string>& key_path,
                       const Json& value);

} // namespace quintara
