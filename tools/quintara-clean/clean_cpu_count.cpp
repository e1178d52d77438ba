// The processor count of clean_cpu_count.h: the affinity mask and cgroup v2
// CPU quota on Linux, the active processor count elsewhere.
#include "clean_cpu_count.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <sstream>
#include <thread>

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

std::optional<std::string> read_small_file(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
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
    const unsigned long long whole = (*quota + *period - 1) / *period;
    return static_cast<unsigned>(std::clamp<unsigned long long>(whole, 1, 1u << 16));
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
    }
#endif
    return std::max(usable, 1u);
}

} // namespace quintara::clean
