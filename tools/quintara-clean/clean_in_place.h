// The replacement of one file by its filtered text, for quintara-clean's
// --in-place. The file's name is resolved through symbolic links to the file
// itself, which must be a regular file; it is opened for reading, and the
// new text goes to a temporary file made beside it (in the same directory,
// so that a rename can take its place), under a name of a form that only
// this tool makes. That file takes the old file's owner and group (where the
// system permits) and its mode before anything is written to it. Once all of
// the new text is written, it is synced to the storage device, closed,
// renamed over the file (unless the file was written to meanwhile), and the
// directory is synced so that the rename lasts. Until the rename the file is untouched; a
// replacement that is given up removes its temporary file, and so does a signal that ends the tool
// (remove_pending_temporary_file).
//
// A symbolic link stays a link: its target is replaced, in the target's
// directory. A file with several hard links is replaced under the name
// resolved only, as a rename does; the other names keep the old text.
#pragma once

#include <string>
#include <sys/types.h>
#include <time.h>

namespace quintara::clean {

// The step of a replacement that failed.
enum class EditStep {
    none,
    open_input,       // resolving the name or opening the file failed
    not_regular,      // the name resolves to something other than a regular file
    create_temporary, // the temporary file could not be made or given the mode
    write,            // writing the new text failed (set by the caller)
    changed,          // the file was written to while it was read
    sync,             // syncing or closing the temporary file failed
    rename,           // renaming it over the file failed
    sync_directory    // the rename is done, but the directory could not be synced
};

class InPlaceFile {
public:
    // Nothing is opened until open() is called.
    explicit InPlaceFile(std::string name);
    // Gives up a replacement that was not committed.
    ~InPlaceFile();
    InPlaceFile(const InPlaceFile&) = delete;
    InPlaceFile& operator=(const InPlaceFile&) = delete;

    // Resolves the name and opens the file for reading. False, with
    // failed_step() and error_number() set, when it is missing, cannot be
    // read, is a directory (EISDIR) or is not a regular file.
    bool open();
    // The file, open for reading at its start; valid after open().
    int input() const { return input_; }

    // Makes the temporary file, with the file's owner and mode; false, with
    // the failure set, when it cannot be made.
    bool create_temporary();
    // The temporary file, open for writing; valid after create_temporary().
    int temporary() const { return temporary_; }

    // Syncs the temporary file, closes it and renames it over the file, then
    // syncs the directory. False with the failure set when a step fails; the
    // file is untouched unless the step is sync_directory. A file whose size
    // or modification time is no longer what it was when it was opened (text
    // appended to it, or written over) is not replaced: the new text would
    // lose what was written.
    bool commit();
    // Removes the temporary file, if one was made and not yet renamed.
    void abandon();

    // For a failure that the caller met, such as a failed write.
    void set_failure(EditStep step, int error_number);
    EditStep failed_step() const { return step_; }
    int error_number() const { return error_; }

    // The path of the directory the file was found in, once links are
    // followed: where the temporary file goes. For messages.
    const std::string& directory_path() const { return directory_path_; }

private:
    bool fail(EditStep step, int error_number);

    std::string name_;
    int directory_ = -1;
    std::string directory_path_;
    std::string file_name_;
    std::string temporary_name_;
    int input_ = -1;
    int temporary_ = -1;
    off_t size_ = 0;
    struct timespec modified_ {};
    uid_t owner_ = 0;
    gid_t group_ = 0;
    mode_t mode_ = 0;
    EditStep step_ = EditStep::none;
    int error_ = 0;
};

// Removes the temporary file of the replacement under way, if there is one.
// Async-signal-safe: for the handlers of the signals that end the tool.
void remove_pending_temporary_file();

} // namespace quintara::clean
