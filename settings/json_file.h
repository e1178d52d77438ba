// Whole-file reads and crash-safe whole-file writes of JSON text.
#pragma once

#include "settings/settings_object.h"

#include <QString>

namespace quintara {

// Whether a file-system entry exists at `path`, following symbolic links: a
// dangling link, and a path whose status cannot be determined, count as absent.
bool json_file_exists(const QString& path);

// Reads the whole file at `path` and parses it with parse_json_text. Throws
// SettingsError naming the path when it cannot be read or parsed.
Settings read_json_file(const QString& path);

// Writes `value` in the file form to `path`: the text goes to a new file in
// the same directory, is flushed to disk and then renamed over `path`, so the
// file at `path` holds either its old bytes or the whole new text. Throws
// SettingsError naming the path and the cause when any step fails; nothing is
// written when `value` cannot be formatted.
void write_json_file(const QString& path, const Settings& value);

} // namespace quintara
