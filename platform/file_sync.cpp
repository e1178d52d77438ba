// Syncing files and directories to the storage device.
#include "platform/file_sync.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace quintara {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept
{
    // Without this check, moving an object onto itself would close its descriptor and then store
    // the closed number again.
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

FileDescriptor::~FileDescriptor()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::string errno_text(int error)
{
    return std::strerror(error);
}

int sync_to_storage(int fd)
{
#ifdef __APPLE__
    // Any failure here, not just an unsupported request, falls through to fsync, whose result
    // alone decides what is returned.
    if (::fcntl(fd, F_FULLFSYNC) == 0)
        return 0;
#endif
    return ::fsync(fd) == 0 ? 0 : errno;
}

int sync_directory(int dir_fd)
{
    const int error = sync_to_storage(dir_fd);
    return error == EINVAL ? 0 : error;
}

} // namespace quintara
