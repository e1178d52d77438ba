// flock(2)-based single-instance guard. The lock file is opened close-on-exec
// so that no child process inherits (and keeps holding) the lock.
#include "app/instance_guard.h"

#include "app/startup_error.h"
#include "platform/locations.h"
#include "platform/printable_path.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace quintara {

namespace {

[[noreturn]] void throw_lock_error(const char* what, const QString& lock_path, int error)
{
    throw StartupError(std::string(what) + ' ' + printable_path_utf8(lock_path) + ": " +
                       std::strerror(error));
}

} // namespace

InstanceGuard::~InstanceGuard()
{
    if (fd_ >= 0)
        ::close(fd_);
}

QString instance_lock_path()
{
    return app_support_dir() + QStringLiteral("/instance.lock");
}

std::optional<InstanceGuard> try_instance_guard(const QString& lock_path)
{
    const QByteArray native_path = QFile::encodeName(lock_path);
    int fd;
    do {
        fd = ::open(native_path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw_lock_error("cannot open the instance lock", lock_path, errno);
    InstanceGuard guard(fd);

    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0)
        return guard;
    if (errno == EWOULDBLOCK)
        return std::nullopt;
    throw_lock_error("cannot lock the instance lock", lock_path, errno);
}

std::optional<InstanceGuard> wait_for_instance_guard(int attempts, std::chrono::milliseconds wait,
                                                     const QString& lock_path)
{
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (auto guard = try_instance_guard(lock_path))
            return guard;
        std::this_thread::sleep_for(wait);
    }
    return std::nullopt;
}

} // namespace quintara
