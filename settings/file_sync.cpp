// Syncing files and directories to the storage device.
#include "settings/file_sync.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace quintara {

FileDescriptor::~FileDescriptor()
{
    // A failed open leaves a negative descriptor, with nothing to close.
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
    // On macOS fsync can leave data in the drive's cache, which F_FULLFSYNC flushes; where that
    // fails, fsync decides the result.
    if (::fcntl(fd, F_FULLFSYNC) == 0)
        return 0;
#endif
    return ::fsync(fd) == 0 ? 0 : errno;
}

int sync_directory(const QString& dir)
{
    const FileDescriptor fd(
        ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid())
        return errno;
    const int error = sync_to_storage(fd.get());
    // fsync gives EINVAL for descriptors that do not support syncing, so that counts as success
    // here.
    return error == EINVAL ? 0 : error;
}

} // namespace quintara
