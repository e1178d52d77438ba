// How many processors quintara-clean may keep busy: the processors the
// process may run on (its affinity mask on Linux, the active processors
// elsewhere), fewer when a cgroup CPU quota allows less time than that. The
// quota counts: a container given two CPUs' worth of time on a machine of
// sixteen runs sixteen threads no faster than two, and pays for the switches.
// Both cgroup versions are read: v2's `cpu.max`, and v1's `cpu` controller
// (`cpu.cfs_quota_us` over `cpu.cfs_period_us`), which older systems and
// container hosts still mount.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quintara::clean {

// The processors this thread may run on, at least 1.
unsigned processors_allowed();

// The whole processors' worth of time that a cgroup v2 `cpu.max` line
// ("QUOTA PERIOD" or "max PERIOD") allows, rounded up and at least 1; nothing
// when it sets no limit or cannot be read.
std::optional<unsigned> cpu_max_limit(std::string_view cpu_max);

// The tightest `cpu.max` limit on the cgroup v2 path named in
// `proc_self_cgroup` (the text of /proc/self/cgroup, whose "0::/PATH" line
// names it) and on the cgroups above it, read under `cgroup_root` (where
// cgroup2 is mounted, /sys/fs/cgroup); nothing when none sets one.
std::optional<unsigned> cgroup_cpu_limit(std::string_view proc_self_cgroup,
                                         const std::string& cgroup_root);

// The whole processors' worth of time that cgroup v1's `cpu.cfs_quota_us`
// and `cpu.cfs_period_us` texts allow, rounded up and at least 1; nothing
// when the quota is -1 (no limit) or either cannot be read.
std::optional<unsigned> cfs_quota_limit(std::string_view quota_us, std::string_view period_us);

// The tightest cgroup v1 CPU bandwidth limit on the cgroup of the `cpu`
// controller named in `proc_self_cgroup` ("ID:CONTROLLERS:/PATH" lines) and
// on the cgroups above it, up to the root of the cgroup v1 hierarchy that
// `proc_self_mountinfo` (the text of /proc/self/mountinfo) shows mounted
// with that controller; nothing when none sets one.
std::optional<unsigned> cgroup_v1_cpu_limit(std::string_view proc_self_cgroup,
                                            std::string_view proc_self_mountinfo);

// The processors to use: processors_allowed(), at most the process's own
// cgroup limit, v2 or v1 (Linux), at least 1.
unsigned usable_processors();

} // namespace quintara::clean
