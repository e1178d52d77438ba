// Removing the temporary files that an interrupted save leaves beside the
// file it was writing.
#pragma once

#include <QString>

namespace quintara {

// Removes, from the directory that holds `written_file`, every regular file
// whose name is the temporary-file name that a save of `written_file` uses:
// the file's name, ".", and six ASCII letters (QSaveFile's template "NAME.XXXXXX",
// filled from A-Z and a-z). Nothing else is touched: other names, directories,
// symbolic links and other directories' files stay. Call it after a save of
// `written_file` has succeeded, so that the save's own temporary file is gone.
// Best effort: a leftover that cannot be removed stays, silently, since the
// save itself has landed.
void remove_save_leftovers(const QString& written_file);

} // namespace quintara
