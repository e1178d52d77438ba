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

private:
    int fd_;
};

// One attempt at the lock on the directory `data_dir`: the guard on success,
// nothing when another process holds it ("lock busy"). The directory is
// opened without following a symbolic link, close-on-exec (no child inherits
// the lock), and after locking the path must still name the directory that
// was locked; when it was replaced in between, the attempt starts over. Any
// other failure throws StartupError naming the directory and the cause.
std::optional<InstanceGuard> try_instance_guard(const QString& data_dir = app_support_dir());

// Up to `attempts` tries, each failed one followed by `wait`, the last
// included; nothing when every attempt found the lock busy.
std::optional<InstanceGuard> wait_for_instance_guard(int attempts, std::chrono::milliseconds wait,
                                                     const QString& data_dir = app_support_dir());

} // namespace quintara
