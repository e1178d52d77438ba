// The unnamed temporary file of clean_spool.h.
#include "clean_spool.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace quintara::clean {

std::string spool_directory()
{
    const char* directory = std::getenv("TMPDIR");
    if (directory == nullptr || *directory == '\0')
        return "/tmp";
    return directory;
}

int open_spool(const std::string& directory)
{
#ifdef O_TMPFILE
    // Not every file system offers O_TMPFILE (EOPNOTSUPP, or EISDIR from an
    // older kernel): then the named file is tried, and its error reported.
    const int unnamed = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (unnamed >= 0)
        return unnamed;
#endif
    std::string pattern = directory;
    if (pattern.empty() || pattern.back() != '/')
        pattern += '/';
    pattern += "quintara-clean-XXXXXX";
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    const int fd = ::mkstemp(path.data());
    if (fd < 0)
        return -1;
    ::unlink(path.data());
    if (::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

} // namespace quintara::clean
