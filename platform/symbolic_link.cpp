// What a symbolic link at a path names; see symbolic_link.h.
#include "platform/symbolic_link.h"

#include <cerrno>
#include <sys/stat.h>

namespace quintara {

LinkAtPath symbolic_link_at(const QByteArray& native_path)
{
    struct stat status {};
    if (::lstat(native_path.constData(), &status) != 0 || !S_ISLNK(status.st_mode))
        return {.target = LinkTarget::none, .error = 0};
    if (::stat(native_path.constData(), &status) != 0)
        return {.target = LinkTarget::nothing, .error = errno};
    return {.target = S_ISDIR(status.st_mode) ? LinkTarget::directory : LinkTarget::not_directory,
            .error = 0};
}

} // namespace quintara
