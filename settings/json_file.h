// Whole-file reads and crash-safe, durable whole-file writes of JSON text,
// by path or by name in an open directory.
#pragma once

#include "platform/file_replace.h"
#include "settings/json_value.h"

#include <QString>
#include <cstdint>

namespace quintara {

// The largest JSON file that is read, and so the largest that is written:
// far above any real settings file (the defaults take 720 bytes), low enough
// that a mistaken file cannot tie up the GUI thread or its memory.
inline constexpr std::int64_t MAX_JSON_FILE_BYTES = 16 * 1024 * 1024;

// Whether a file-system entry exists at `path`, following symbolic links: a
// dangling link, and a path whose status cannot be determined, count as absent.
bool json_file_exists(const QString& path);
bool json_file_exists(const FileInDirectory& file);

// Reads the whole file at `path` (a symbolic link is followed) and parses it
// with parse_json_text. Only a regular file of at most MAX_JSON_FILE_BYTES is
// read: a FIFO, a device, a directory or a larger file fails before any byte
// is read, and opening never blocks. Throws SettingsError naming the path and
// the cause when the file cannot be read or parsed.
Json read_json_file(const QString& path);
Json read_json_file(const FileInDirectory& file);

// Writes `value` in the file form to `file` with replace_file(): through a
// symbolic link to its target, the old bytes or the whole new text, durably,
// every step relative to the file's directory; afterwards only this
// program's leftovers of earlier, interrupted writes of the same file are
// removed. Throws SettingsError naming the path and the cause when any step
// fails. Nothing is written when `value` cannot be formatted or its text
// would be larger than MAX_JSON_FILE_BYTES, which reading refuses.
void write_json_file(const FileInDirectory& file, const Json& value);

// write_json_file() of the file `path` names, in the directory that the path
// leads to, opened once for the whole write.
void write_json_file(const QString& path, const Json& value);

} // namespace quintara
