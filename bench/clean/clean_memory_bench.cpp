// Peak resident memory of the real quintara-clean process on a large file
// (written beforehand by make_clean_inputs --large), side by side with cat on
// the same file: both write to /dev/null, and wait4 reports each child's peak
// resident set. That figure includes what the child shared with this process
// before exec, which is why this program stays small and does not make the
// file itself; cat's figure shows that floor. Removes the file at the end.
//   clean_memory_bench QUINTARA_CLEAN PATH
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

struct Usage {
    bool ok = false;
    double seconds = 0;
    double peak_mib = 0;
};

Usage measure(std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    Usage usage;
    if (spawned != 0)
        return usage;
    int status = 0;
    rusage resources{};
    wait4(pid, &status, 0, &resources);
    usage.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
#ifdef __APPLE__
    usage.peak_mib = static_cast<double>(resources.ru_maxrss) / (1024.0 * 1024.0); // bytes
#else
    usage.peak_mib = static_cast<double>(resources.ru_maxrss) / 1024.0; // KiB
#endif
    usage.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return usage;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s QUINTARA_CLEAN PATH\n", argv[0]);
        return 2;
    }
    const std::string path = argv[2];
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) {
        std::perror(path.c_str());
        return 1;
    }
    std::printf("%s: %.2f GiB\n", path.c_str(), static_cast<double>(status.st_size) / (1 << 30));
    // cat first, so that both read the file from the page cache.
    const Usage cat = measure({"cat", path});
    const Usage clean = measure({argv[1], path});
    std::remove(path.c_str());
    if (!cat.ok || !clean.ok) {
        std::fprintf(stderr, "a run failed\n");
        return 1;
    }
    std::printf("\n| program | wall time | peak resident memory |\n|---|---|---|\n");
    std::printf("| cat | %.2f s | %.1f MiB |\n", cat.seconds, cat.peak_mib);
    std::printf("| quintara-clean | %.2f s | %.1f MiB |\n", clean.seconds, clean.peak_mib);
    std::printf("\nGoal: quintara-clean at most 100 MiB: %s\n",
                clean.peak_mib <= 100 ? "met" : "NOT MET");
    return 0;
}
