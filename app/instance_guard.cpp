// flock(2) on the application-data directory as the single-instance guard.
//
// The directory is opened O_RDONLY|O_DIRECTORY|O_CLOEXEC: a symbolic link to
// a directory is followed (data directories are kept as links into synced
// folders), and no child process inherits (and keeps holding) the lock.
// Locking goes by the open directory, so renaming or deleting the path
// afterwards cannot move the lock: it stays on the directory this copy
// opened. A path that was swapped between the open and the lock would leave
// the lock on a directory the path no longer names, so the path is checked
// against the locked directory and the attempt starts over when they differ.
#include "app/instance_guard.h"

#include "app/startup_error.h"
#include "platform/printable_path.h"
#include "platform/symbolic_link.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace quintara {

namespace {

// How often an attempt starts over when the path keeps being replaced
// between opening and locking; only a deliberate race gets that far.
constexpr int SWAP_RETRIES = 8;

[[noreturn]] void throw_lock_error(const char* what, const QString& dir, const std::string& cause)
{
    throw StartupError(std::string(what) + ' ' + printable_path_utf8(dir) + ": " + cause);
}

// Why a directory could not be opened at `native_path`, given the open's
// `error`: where a symbolic link stands there, that it names nothing or
// something that is not a directory.
std::string open_failure_cause(const QByteArray& native_path, int error)
{
    const LinkAtPath link = symbolic_link_at(native_path);
    if (link.target == LinkTarget::nothing)
        return "it is a symbolic link to nothing (" + std::string(std::strerror(link.error)) + ")";
    if (link.target == LinkTarget::not_directory)
        return "it is a symbolic link to something that is not a directory";
    return std::strerror(error);
}

} // namespace

InstanceGuard::~InstanceGuard()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool InstanceGuard::holds(const QString& data_dir) const
{
    struct stat locked {
    }, named{};
    return fd_ >= 0 && ::fstat(fd_, &locked) == 0 &&
           ::stat(QFile::encodeName(data_dir).constData(), &named) == 0 &&
           named.st_dev == locked.st_dev && named.st_ino == locked.st_ino;
}

bool InstanceGuard::deleted() const
{
    struct stat locked {};
    return fd_ >= 0 && ::fstat(fd_, &locked) == 0 && locked.st_nlink == 0;
}

std::optional<InstanceGuard> try_instance_guard(const QString& data_dir)
{
    const QByteArray native_path = QFile::encodeName(data_dir);
    for (int round = 0; round < SWAP_RETRIES; ++round) {
        int fd;
        do {
            fd = ::open(native_path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            const int error = errno;
            throw_lock_error("cannot open the application-data directory", data_dir,
                             open_failure_cause(native_path, error));
        }
        InstanceGuard guard(fd);

        int result;
        do {
            result = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (result != 0 && errno == EINTR);
        if (result != 0) {
            if (errno == EWOULDBLOCK)
                return std::nullopt;
            throw_lock_error("cannot lock the application-data directory", data_dir,
                             std::strerror(errno));
        }

        if (guard.holds(data_dir))
            return guard;
        // Replaced between open and flock: drop this lock and look again.
    }
    throw_lock_error("cannot lock the application-data directory", data_dir,
                     "it keeps being replaced");
}

bool hold_current_data_dir(std::optional<InstanceGuard>& guard, const QString& data_dir)
{
    if (guard && guard->holds(data_dir))
        return true;
    std::optional<InstanceGuard> current = try_instance_guard(data_dir);
    if (!current)
        return false;
    guard.reset();
    guard.emplace(std::move(*current));
    return true;
}

std::optional<InstanceGuard> wait_for_instance_guard(int attempts, std::chrono::milliseconds wait,
                                                     const QString& data_dir)
{
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (auto guard = try_instance_guard(data_dir))
            return guard;
        std::this_thread::sleep_for(wait);
    }
    return std::nullopt;
}

} // namespace quintara
