// The spool of quintara-clean: standard input that is longer than a window is
// written, as it is read and validated, to an unnamed temporary file, and
// filtered from there as a regular file is. The file has no name from the
// start (O_TMPFILE where the system and the file system offer it) or loses
// it at once (mkstemp, then unlink), so nothing is left behind however the
// tool ends.
#pragma once

#include <string>
#include <string_view>

namespace quintara::clean {

// Where the spool goes: $TMPDIR when it is set and not empty, else /tmp.
std::string spool_directory();

// A new unnamed file in `directory`, open for reading and writing and
// close-on-exec; -1 with errno set when none can be made.
int open_spool(const std::string& directory);

// Writes all of `bytes` to `fd`, through partial writes and EINTR; false
// with errno set when a write fails (ENOSPC for a full file system, EFBIG
// beyond the file-size limit).
bool write_all(int fd, std::string_view bytes);

} // namespace quintara::clean
