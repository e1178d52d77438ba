// Getting a file's data and a directory's entries onto the storage device,
// and the small POSIX pieces files are read and written with.
#pragma once

#include <string>
#include <utility>

namespace quintara {

// Owns an open file descriptor and closes it on destruction; -1 for none.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1)
        : fd_(fd)
    {
    }
    FileDescriptor(FileDescriptor&& other) noexcept
        : fd_(std::exchange(other.fd_, -1))
    {
    }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Gives up ownership: the descriptor is the caller's to close.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// The system's text for the error number `error`.
std::string errno_text(int error);

// Writes what the system holds of the open file `fd` through to the storage
// device. On macOS this is fcntl(F_FULLFSYNC), because fsync there only hands
// the data to the drive, whose cache may lose it on power loss; where a file
// system does not support F_FULLFSYNC, fsync is the best there is. Returns 0
// or the error number.
int sync_to_storage(int fd);

// sync_to_storage() for the open directory `dir_fd`, so that a rename or a
// new entry in it survives a power cut. A file system that cannot sync a
// directory (EINVAL) counts as done: its entries are as durable as it can
// make them. Returns 0 or the error number.
int sync_directory(int dir_fd);

} // namespace quintara
