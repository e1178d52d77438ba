// Whole-process start-up benchmark: runs Quintara (closing on its first
// event-loop pass) and the bare Qt peer alternately, and reports the median
// wall time and peak resident memory of each and their ratios.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

// Every child gets this environment through posix_spawn, so main must finish its setenv calls
// before the first run_once.
extern char** environ;

namespace {

// Runs of each program unless the command line says otherwise; the README's
// figures use this count.
constexpr int DEFAULT_RUNS = 100;

// On Linux ru_maxrss is already in KiB, so peak_kib needs no conversion.
struct Sample {
    double wall_ms;
    long peak_kib;
};

// The time spans from just before the spawn until the child is reaped, so it includes process
// creation and teardown. A failed spawn or an unsuccessful child ends the whole benchmark with
// status 2, which keeps failed runs out of the medians. posix_spawn does not search PATH, so
// `program` must be a path.
Sample run_once(const std::string& program)
{
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
        std::perror(program.c_str());
        std::exit(2);
    }
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child; getrusage(RUSAGE_CHILDREN) would give the largest
    // peak of all children so far, mixing the two programs.
    wait4(pid, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        // This prints the raw wait status: exit code 3 shows as 768.
        std::fprintf(stderr, "%s ended with status %d\n", program.c_str(), status);
        std::exit(2);
    }
    return {std::chrono::duration<double, std::milli>(end - start).count(), usage.ru_maxrss};
}

// Sorts its own copy, leaving the caller's order alone. An even count takes the upper middle
// value: 100 runs give index 50, the 51st smallest. `values` must not be empty, which main ensures
// by requiring at least one run.
template <typename T> T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // atoi gives 0 for text that is not a number, so that is rejected here too.
    if (argc < 3 || (argc > 3 && std::atoi(argv[3]) < 1)) {
        std::fprintf(stderr, "usage: %s QUINTARA BARE [RUNS]\n", argv[0]);
        return 2;
    }
    const std::string quintara = argv[1];
    const std::string bare = argv[2];
    const int runs = argc > 3 ? std::atoi(argv[3]) : DEFAULT_RUNS;

    // A private home, so the settings file the close writes lands here.
    const auto home = std::filesystem::temp_directory_path() / "quintara-startup-bench";
    // Clears what an aborted run left behind, since the exits in run_once skip the removal below.
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    std::filesystem::create_directories(home / "runtime");
    // The XDG runtime directory must be accessible to its owner alone, whatever the umask gave it.
    std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
    // The final 0 keeps a platform the caller has set; either way the variable exists for the
    // getenv below.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);

    run_once(quintara); // warm the page cache for both
    run_once(bare);
    std::vector<double> quintara_ms, bare_ms;
    std::vector<long> quintara_kib, bare_kib;
    for (int i = 0; i < runs; ++i) {
        const Sample q = run_once(quintara);
        const Sample b = run_once(bare);
        quintara_ms.push_back(q.wall_ms);
        quintara_kib.push_back(q.peak_kib);
        bare_ms.push_back(b.wall_ms);
        bare_kib.push_back(b.peak_kib);
    }
    // Must be read before the directory is removed. One write by any run, warm-up included, is
    // enough for a yes.
    const bool settings_written =
        std::filesystem::exists(home / "data/org.quintara.Quintara/setting.json");
    std::filesystem::remove_all(home);

    const double q_ms = median(quintara_ms), b_ms = median(bare_ms);
    const long q_kib = median(quintara_kib), b_kib = median(bare_kib);
    std::printf("runs: %d each, alternating (QT_QPA_PLATFORM=%s)\n", runs,
                getenv("QT_QPA_PLATFORM"));
    std::printf("%-10s %12s %14s\n", "program", "median ms", "median peak KiB");
    std::printf("%-10s %12.1f %14ld\n", "quintara", q_ms, q_kib);
    std::printf("%-10s %12.1f %14ld\n", "bare Qt", b_ms, b_kib);
    // The goal is only printed and does not affect the exit status. The casts keep the fraction:
    // 66,000 over 60,000 KiB gives 1.100, where integer division would give 1.
    std::printf("ratio      %11.3fx %13.3fx   (goal: at most 1.10x)\n", q_ms / b_ms,
                double(q_kib) / double(b_kib));
    std::printf("settings file written by the close: %s\n", settings_written ? "yes" : "no");
    return 0;
}
