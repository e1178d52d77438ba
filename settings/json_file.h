// Whole-file reads and crash-safe, durable whole-file writes of JSON text.
#pragma once

#include "settings/json_value.h"

#include <QString>
#include <cstdint>

namespace quintara {

// The largest JSON file that is read: far above any real settings file (the
// defaults take 720 bytes), low enough that a mistaken file cannot tie up the
// GUI thread or its memory.
inline constexpr std::int64_t MAX_JSON_FILE_BYTES = 16 * 1024 * 1024;

// Whether a file-system entry exists at `path`, following symbolic links: a
// dangling link, and a path whose status cannot be determined, count as absent.
bool json_file_exists(const QString& path);

// Reads the whole file at `path` (a symbolic link is followed) and parses it
// with parse_json_text. Only a regular file of at most MAX_JSON_FILE_BYTES is
// read: a FIFO, a device, a directory or a larger file fails before any byte
// is read, and opening never blocks. Throws SettingsError naming the path and
// the cause when the file cannot be read or parsed.
Json read_json_file(const QString& path);

// Writes `value` in the file form to `path` (through a symbolic link, to its
// target): the text goes to a new file in the same directory, is synced to
// the storage device and renamed over the target, and the directory is synced
// so that the rename lasts; the file then holds either its old bytes or the
// whole new text. After the write, leftover temporary files of earlier,
// interrupted writes of the same file are removed. Throws SettingsError
// naming the path and the cause when any step fails; nothing is written when
// `value` cannot be formatted.
void write_json_file(const QString& path, const Json& value);

} // namespace quintara
