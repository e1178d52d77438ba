// How many processors quintara-clean may keep busy: the processors the
// process may run on (its affinity mask on Linux, the active processors
// elsewhere), fewer when a cgroup CPU quota allows less time than that. The
// quota counts: a container given two CPUs' worth of time on a machine of
// sixteen runs sixteen threads no faster than two, and pays for the switches.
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

// The processors to use: processors_allowed(), at most the process's own
// cgroup limit (Linux), at least 1.
unsigned usable_processors();

} // namespace quintara::clean
