// The single-instance guard: a per-user advisory lock that the kernel drops
// when the process ends, so a copy that crashed never blocks the next start.
#pragma once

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

// The lock file in the application-data directory.
QString instance_lock_path();

// One attempt at the lock: the guard on success, nothing when another process
// holds it ("lock busy"). Any other failure throws StartupError naming the
// lock file and the cause.
std::optional<InstanceGuard> try_instance_guard(const QString& lock_path = instance_lock_path());

// Up to `attempts` tries, each failed one followed by `wait`, the last
// included; nothing when every attempt found the lock busy.
std::optional<InstanceGuard>
wait_for_instance_guard(int attempts, std::chrono::milliseconds wait,
                        const QString& lock_path = instance_lock_path());

} // namespace quintara
