// The processor count of clean_cpu_count.h: the affinity mask and the cgroup
// v2 and v1 CPU quotas on Linux, the active processor count elsewhere.
#include "clean_cpu_count.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

namespace quintara::clean {

namespace {

std::optional<unsigned long long> parse_count(std::string_view text)
{
    unsigned long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The whole of a small file (of /proc or /sys), read with plain reads:
// a stream object would cost the tool's start more than the reads do.
std::optional<std::string> read_small_file(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    char block[4096];
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ::close(fd);
            if (got < 0)
                return std::nullopt;
            return text;
        }
        text.append(block, static_cast<std::size_t>(got));
    }
}

// Whole processors' worth of `quota` per `period`, rounded up, at least 1.
unsigned whole_processors(unsigned long long quota, unsigned long long period)
{
    const unsigned long long whole = quota / period + (quota % period != 0 ? 1 : 0);
    return static_cast<unsigned>(std::clamp<unsigned long long>(whole, 1, 1u << 16));
}

std::string_view without_line_end(std::string_view text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.remove_suffix(1);
    return text;
}

// The fields of `line` between single spaces.
std::vector<std::string_view> fields_of(std::string_view line)
{
    std::vector<std::string_view> fields;
    while (!line.empty()) {
        const std::size_t space = line.find(' ');
        fields.push_back(line.substr(0, space));
        if (space == std::string_view::npos)
            break;
        line.remove_prefix(space + 1);
    }
    return fields;
}

// Whether the comma-separated `list` holds `name`.
bool list_holds(std::string_view list, std::string_view name)
{
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        if (list.substr(0, comma) == name)
            return true;
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

// A path of /proc/self/mountinfo with its octal escapes (\040 for a space,
// \011, \012, \134) undone.
std::string unescaped(std::string_view field)
{
    std::string path;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' &&
            field[i + 1] <= '3' && field[i + 2] >= '0' && field[i + 2] <= '7' &&
            field[i + 3] >= '0' && field[i + 3] <= '7') {
            path += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                      (field[i + 3] - '0'));
            i += 3;
        } else {
            path += field[i];
        }
    }
    return path;
}

// Calls `line_to(line)` for each line of `text`.
template <typename LineTo> void for_each_line(std::string_view text, LineTo line_to)
{
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        line_to(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
}

} // namespace

unsigned processors_allowed()
{
#ifdef __linux__
    // A mask for as many processors as the kernel may report; CPU_SETSIZE
    // (1024) is too few on the largest machines.
    for (std::size_t count = CPU_SETSIZE; count <= (std::size_t{1} << 16); count *= 4) {
        cpu_set_t* set = CPU_ALLOC(count);
        if (set == nullptr)
            break;
        const std::size_t bytes = CPU_ALLOC_SIZE(count);
        CPU_ZERO_S(bytes, set);
        if (::sched_getaffinity(0, bytes, set) == 0) {
            const int allowed = CPU_COUNT_S(bytes, set);
            CPU_FREE(set);
            return static_cast<unsigned>(std::max(allowed, 1));
        }
        CPU_FREE(set);
        if (errno != EINVAL)
            break;
    }
#endif
    return std::max(std::thread::hardware_concurrency(), 1u);
}

std::optional<unsigned> cpu_max_limit(std::string_view cpu_max)
{
    while (!cpu_max.empty() && (cpu_max.back() == '\n' || cpu_max.back() == ' '))
        cpu_max.remove_suffix(1);
    const std::size_t space = cpu_max.find(' ');
    if (space == std::string_view::npos)
        return std::nullopt;
    const auto quota = parse_count(cpu_max.substr(0, space));
    const auto period = parse_count(cpu_max.substr(space + 1));
    if (!quota || !period || *period == 0)
        return std::nullopt;
    return whole_processors(*quota, *period);
}

std::optional<unsigned> cfs_quota_limit(std::string_view quota_us, std::string_view period_us)
{
    // A quota of -1 sets no limit, and is no count.
    const auto quota = parse_count(without_line_end(quota_us));
    const auto period = parse_count(without_line_end(period_us));
    if (!quota || !period || *quota == 0 || *period == 0)
        return std::nullopt;
    return whole_processors(*quota, *period);
}

std::optional<unsigned> cgroup_v1_cpu_limit(std::string_view proc_self_cgroup,
                                            std::string_view proc_self_mountinfo)
{
    // The cpu controller's line, "ID:cpu,cpuacct:/PATH".
    std::optional<std::string> path;
    for_each_line(proc_self_cgroup, [&](std::string_view line) {
        const std::size_t first = line.find(':');
        const std::size_t second =
            first == std::string_view::npos ? first : line.find(':', first + 1);
        if (!path && second != std::string_view::npos &&
            list_holds(line.substr(first + 1, second - first - 1), "cpu"))
            path = std::string(line.substr(second + 1));
    });
    if (!path || path->empty() || (*path)[0] != '/' || path->find("/..") != std::string::npos)
        return std::nullopt;
    // Its hierarchy's mount: "ID PARENT MAJOR:MINOR ROOT MOUNT_POINT OPTIONS
    // [OPTIONAL...] - cgroup SOURCE SUPER_OPTIONS", the super options naming
    // the controller. ROOT is the cgroup that the mount point shows, which
    // in a container is often the container's own.
    std::optional<std::string> mount_point;
    std::string directory;
    for_each_line(proc_self_mountinfo, [&](std::string_view line) {
        const std::vector<std::string_view> fields = fields_of(line);
        const auto dash = std::find(fields.begin(), fields.end(), std::string_view("-"));
        if (mount_point || fields.size() < 5 || dash == fields.end() || fields.end() - dash < 4 ||
            dash[1] != "cgroup" || !list_holds(dash[3], "cpu"))
            return;
        const std::string root = unescaped(fields[3]);
        const std::string at = unescaped(fields[4]);
        if (root == "/")
            directory = at + (*path == "/" ? std::string() : *path);
        else if (*path == root)
            directory = at;
        else if (path->starts_with(root + "/"))
            directory = at + path->substr(root.size());
        else
            return;
        mount_point = at;
    });
    if (!mount_point)
        return std::nullopt;
    // From the process's cgroup up to the hierarchy's root, the mount point.
    std::optional<unsigned> tightest;
    for (;;) {
        const auto quota = read_small_file(directory + "/cpu.cfs_quota_us");
        const auto period = read_small_file(directory + "/cpu.cfs_period_us");
        if (quota && period) {
            if (const auto limit = cfs_quota_limit(*quota, *period))
                tightest = tightest ? std::min(*tightest, *limit) : *limit;
        }
        const std::size_t slash = directory.rfind('/');
        if (directory.size() <= mount_point->size() || slash == std::string::npos)
            break;
        directory.resize(slash);
    }
    return tightest;
}

std::optional<unsigned> cgroup_cpu_limit(std::string_view proc_self_cgroup,
                                         const std::string& cgroup_root)
{
    // The v2 line is "0::/PATH"; v1 lines name their controllers between
    // the colons.
    std::string path;
    while (!proc_self_cgroup.empty()) {
        const std::size_t end = proc_self_cgroup.find('\n');
        const std::string_view line = proc_self_cgroup.substr(0, end);
        if (line.substr(0, 3) == "0::") {
            path = std::string(line.substr(3));
            break;
        }
        if (end == std::string_view::npos)
            break;
        proc_self_cgroup.remove_prefix(end + 1);
    }
    // Empty when no v2 line was found.
    if (path.empty() || path[0] != '/' || path.find("/..") != std::string::npos)
        return std::nullopt;
    std::optional<unsigned> tightest;
    for (;;) {
        if (const auto text = read_small_file(cgroup_root + path + "/cpu.max")) {
            if (const auto limit = cpu_max_limit(*text))
                tightest = tightest ? std::min(*tightest, *limit) : *limit;
        }
        if (path == "/")
            break;
        const std::size_t slash = path.rfind('/');
        path = slash == 0 ? std::string("/") : path.substr(0, slash);
    }
    return tightest;
}

unsigned usable_processors()
{
    unsigned usable = processors_allowed();
#ifdef __linux__
    if (const auto self = read_small_file("/proc/self/cgroup")) {
        if (const auto limit = cgroup_cpu_limit(*self, "/sys/fs/cgroup"))
            usable = std::min(usable, *limit);
        // The mounts are read only where a v1 cpu controller is named.
        if (self->find(":cpu") != std::string::npos || self->find(",cpu") != std::string::npos) {
            if (const auto mounts = read_small_file("/proc/self/mountinfo")) {
                if (const auto limit = cgroup_v1_cpu_limit(*self, *mounts))
                    usable = std::min(usable, *limit);
            }
        }
    }
#endif
    return std::max(usable, 1u);
}

} // namespace quintara::clean
