// The spool of quintara-clean: the filtered text of standard input that is
// longer than a window is written, as the input is read, validated and
// filtered, to unnamed temporary files, and copied to the output once all
// of the input is known to be valid. Each file has no name from the start
// (O_TMPFILE where the system and the file system offer it) or loses it at
// once (mkstemp, then unlink), so nothing is left behind however the tool
// ends.
#pragma once

#include <string>

namespace quintara::clean {

// Where the spool goes: $TMPDIR when it is set and not empty, else /tmp.
std::string spool_directory();

// A new unnamed file in `directory`, open for reading and writing and
// close-on-exec; -1 with errno set when none can be made.
int open_spool(const std::string& directory);

} // namespace quintara::clean
