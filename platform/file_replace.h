// Replacing a file's contents whole and durably, every step taken relative
// to one open directory, and removing what an interrupted replacement of the
// same file left behind.
#pragma once

#include <QString>
#include <string_view>

namespace quintara {

// A file named `name` in the open directory `dir_fd`. The descriptor is
// borrowed, not owned; `dir_path` names the directory in messages only and is
// never opened (empty for the current directory, as a relative path given
// without one).
struct FileInDirectory {
    int dir_fd = -1;
    QString dir_path;
    QString name;

    // The file's path, for messages.
    QString path() const
    {
        if (dir_path.isEmpty())
            return name;
        return dir_path.endsWith(u'/') ? dir_path + name : dir_path + u'/' + name;
    }
};

// Replaces the contents of `file` with `contents`. A symbolic link at the
// name is followed to its target (through as many links as the system
// follows in a path: 40 on Linux, 32 on macOS), which is replaced; the link
// stays. The text goes to a new file in the target's directory, named
// as only this function names files (see is_replacement_leftover), with the
// old file's permissions; it is synced to the storage device, closed,
// renamed over the target, and the directory is synced so that the rename
// lasts. The target then holds either its old bytes or all of `contents`.
// An existing file that this process may not write is not replaced.
// Afterwards the leftovers of earlier, interrupted replacements of the same
// target are removed, and nothing else. Throws PlatformError "cannot write
// PATH: CAUSE" (PATH from `file`, control characters escaped) when a step
// fails; the new file is then removed again.
void replace_file(const FileInDirectory& file, std::string_view contents);

// Whether `entry` is a name that replace_file() gives the new file while it
// replaces `file_name`: ".", the file's name, ".quintara-save-" and eight
// ASCII letters and digits: a form that only this program gives names.
// Compared as bytes, as the names are stored.
bool is_replacement_leftover(std::string_view entry, std::string_view file_name);

} // namespace quintara
