// The single-instance guard: an advisory lock on the application-data
// directory itself. The kernel drops it when the process ends, so a copy that
// crashed never blocks the next start, and there is no lock file that could
// be deleted or replaced by a symbolic link while a copy runs.
#pragma once

#include "platform/locations.h"

#include <QString>
#include <chrono>
#include <optional>
#include <utility>

namespace quintara {

// Holds the lock while it exists. Move-only.
class InstanceGuard {
public:
    explicit InstanceGuard(int fd)
        : fd_(fd)
    {
    }
    InstanceGuard(InstanceGuard&& other) noexcept
        : fd_(std::exchange(other.fd_, -1))
    {
    }
    InstanceGuard& operator=(InstanceGuard&&) = delete;
    ~InstanceGuard();

    // Whether `data_dir` names, now, the directory this guard locked (a
    // symbolic link there is followed).
    bool holds(const QString& data_dir) const;

    // Whether the directory this guard locked has been deleted.
    bool deleted() const;

    // The open directory this guard locked; it stays this guard's.
    int dir_fd() const { return fd_; }

private:
    int fd_;
};

// One attempt at the lock on the directory `data_dir`: the guard on success,
// nothing when another process holds it ("lock busy"). The directory is
// opened close-on-exec (no child inherits the lock); a symbolic link to a
// directory is followed, and the lock is on the directory it names. After
// locking the path must still name the directory that was locked; when it
// was replaced in between, the attempt starts over. Any other failure throws
// StartupError naming the directory and the cause (a symbolic link to
// something else, or to nothing, says so).
std::optional<InstanceGuard> try_instance_guard(const QString& data_dir = app_support_dir());

// Up to `attempts` tries, each failed one followed by `wait`, the last
// included; nothing when every attempt found the lock busy.
std::optional<InstanceGuard> wait_for_instance_guard(int attempts, std::chrono::milliseconds wait,
                                                     const QString& data_dir = app_support_dir());

// Makes sure that `guard` holds the directory `data_dir` names now, before
// this copy writes into it. True when it still does. When the directory was
// replaced while this copy ran (renamed away or deleted, and another made at
// the path), one attempt is made at the new directory's lock: true when this
// copy holds it now (`guard` then holds it instead), false when another copy
// does. Throws StartupError, as try_instance_guard() does, when the path can
// no longer be locked at all (nothing there, no directory there).
bool hold_current_data_dir(std::optional<InstanceGuard>& guard,
                           const QString& data_dir = app_support_dir());

} // namespace quintara
