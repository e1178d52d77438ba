// Peak resident memory of the real quintara-clean process, side by side with
// cat on the same file: both write to /dev/null, and wait4 reports each
// child's peak resident set. That figure includes what the child shared with
// this process before exec, which is why this program stays small and does
// not make the files itself (make_clean_inputs does, as a child of its own);
// cat's figure shows that floor.
//
// With a PATH, the file is also piped through each (`cat PATH | cat`,
// `cat PATH | quintara-clean`, which spools its result to $TMPDIR): the
// pipe's peak memory and its time against the cat | cat floor. The four
// runs go in ROUNDS rounds (5), in turn.
//
// With a PATH, that one file (written beforehand by make_clean_inputs
// --large), removed at the end. With --stretches, files that are one stretch
// of Hangul and whitespace, which no chunk cut can split, so that the tool
// maps the whole file and filters it in one call: one file per shape that
// make_clean_inputs --stretch-shapes lists (or the one --shape names), of
// --bytes bytes (16 MiB), each written into DIRECTORY, measured and removed
// before the next. For each it prints the peak and the filter's working
// memory per byte of the stretch: the peak less cat's and less the file,
// whose mapped pages count as resident, divided by the file's size. Goals:
// a peak of at most 100 MiB on a 16 MiB file, at most 4 bytes per byte.
// --worst-at BYTES then writes the shape with the most bytes per byte of
// those that completed again at that size (1 GiB: 1073741824) and measures
// it the same way, unless the file and its working memory at the rate
// measured would take most of the machine's memory. A run that passes
// --time-limit is killed; its peak so far is shown as such. Fails when a file cannot be
// written or a run fails.
//   clean_memory_bench QUINTARA_CLEAN PATH [ROUNDS]
//   clean_memory_bench --stretches QUINTARA_CLEAN MAKE_CLEAN_INPUTS DIRECTORY
//       [--bytes N] [--shape NAME] [--worst-at BYTES] [--time-limit SECONDS]
//       [--min-repeats N]
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr double GOAL_PEAK_MIB = 100;
constexpr double GOAL_BYTES_PER_BYTE = 4;
constexpr double GOAL_PIPE_RATIO = 2;
constexpr double MIB = 1024.0 * 1024.0;

struct Usage {
    bool ok = false;
    bool killed = false; // over the time limit
    double seconds = 0;
    double peak_mib = 0;
};

// Runs `arguments` with standard output to /dev/null (or to `output`) and
// returns its wall time and peak resident memory; kills it after
// `limit_seconds` when that is above 0.
Usage measure(std::vector<std::string> arguments, double limit_seconds = 0,
              const char* output = "/dev/null")
{
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    Usage usage;
    if (spawned != 0)
        return usage;
    int status = 0;
    rusage resources{};
    if (limit_seconds > 0) {
        while (wait4(pid, &status, WNOHANG, &resources) == 0) {
            if (elapsed() > limit_seconds) {
                ::kill(pid, SIGKILL);
                wait4(pid, &status, 0, &resources);
                usage.killed = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    } else {
        wait4(pid, &status, 0, &resources);
    }
    usage.seconds = elapsed();
#ifdef __APPLE__
    usage.peak_mib = static_cast<double>(resources.ru_maxrss) / MIB; // bytes
#else
    usage.peak_mib = static_cast<double>(resources.ru_maxrss) / 1024.0; // KiB
#endif
    usage.ok = !usage.killed && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return usage;
}

std::optional<long long> file_size(const std::string& path)
{
    struct stat status;
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return static_cast<long long>(status.st_size);
}

int measure_one_file(const std::string& quintara_clean, const std::string& path, int rounds)
{
    const std::optional<long long> size = file_size(path);
    if (!size) {
        std::perror(path.c_str());
        return 1;
    }
    std::printf("%s: %.2f GiB\n", path.c_str(), static_cast<double>(*size) / (1 << 30));
    // The file was just written: its pages are flushed first, so that the
    // disk's write-back of them does not fall on whichever run comes first
    // (the tool's spool in $TMPDIR writes to the same disk).
    if (const int fd = ::open(path.c_str(), O_RDONLY); fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    // The same through a pipe, whose result the tool spools to $TMPDIR: the shell's
    // figure is the peak of the shell and of both programs, the largest of
    // which is the second's.
    const auto piped = [&](const std::string& program) {
        return measure({"sh", "-c", "cat \"$0\" | exec \"$1\"", path, program});
    };
    // Rounds of the four runs in turn, cat first in each, so that both read
    // the file from the page cache; the median time and the largest peak of
    // each.
    const std::vector<std::function<Usage()>> runs = {[&] {
                                                          return measure({"cat", path});
                                                      },
                                                      [&] {
                                                          return measure({quintara_clean, path});
                                                      },
                                                      [&] { return piped("cat"); },
                                                      [&] { return piped(quintara_clean); }};
    std::vector<std::vector<double>> seconds(runs.size());
    std::vector<Usage> usage(runs.size());
    bool all_ok = true;
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < runs.size(); ++k) {
            const Usage run = runs[k]();
            all_ok = all_ok && run.ok;
            seconds[k].push_back(run.seconds);
            usage[k].peak_mib = std::max(usage[k].peak_mib, run.peak_mib);
        }
    }
    std::remove(path.c_str());
    if (!all_ok) {
        std::fprintf(stderr, "a run failed\n");
        return 1;
    }
    for (std::size_t k = 0; k < runs.size(); ++k) {
        std::sort(seconds[k].begin(), seconds[k].end());
        usage[k].seconds = seconds[k][seconds[k].size() / 2];
    }
    const Usage& cat = usage[0];
    const Usage& clean = usage[1];
    const Usage& cat_pipe = usage[2];
    const Usage& clean_pipe = usage[3];
    if (rounds > 1)
        std::printf("%d rounds; median times, largest peaks\n", rounds);
    std::printf("\n| program | wall time | peak resident memory |\n|---|---|---|\n");
    std::printf("| cat FILE | %.2f s | %.1f MiB |\n", cat.seconds, cat.peak_mib);
    std::printf("| quintara-clean FILE | %.2f s | %.1f MiB |\n", clean.seconds, clean.peak_mib);
    std::printf("| cat FILE \\| cat | %.2f s | %.1f MiB |\n", cat_pipe.seconds, cat_pipe.peak_mib);
    std::printf("| cat FILE \\| quintara-clean | %.2f s | %.1f MiB |\n", clean_pipe.seconds,
                clean_pipe.peak_mib);
    const double pipe_ratio = clean_pipe.seconds / cat_pipe.seconds;
    std::printf("\nGoal: quintara-clean at most %.0f MiB, from the file and from the pipe: %s\n",
                GOAL_PEAK_MIB,
                clean.peak_mib <= GOAL_PEAK_MIB && clean_pipe.peak_mib <= GOAL_PEAK_MIB
                    ? "met"
                    : "NOT MET");
    std::printf("Goal: the pipe at most %.1fx the cat | cat time: %.2fx, %s\n", GOAL_PIPE_RATIO,
                pipe_ratio, pipe_ratio <= GOAL_PIPE_RATIO ? "met" : "NOT MET");
    return 0;
}

struct StretchOptions {
    std::string quintara_clean;
    std::string make_inputs;
    std::string directory;
    std::size_t bytes = std::size_t{16} << 20;
    std::string shape; // empty: every shape
    std::size_t worst_at = 0;
    double time_limit = 60;
    std::string min_repeats = "2";
};

// The shapes make_clean_inputs lists.
std::vector<std::string> listed_shapes(const StretchOptions& options)
{
    const std::string list = options.directory + "/stretch_shapes.txt";
    std::vector<std::string> shapes;
    if (!measure({options.make_inputs, "--stretch-shapes"}, 0, list.c_str()).ok)
        return shapes;
    if (std::FILE* file = std::fopen(list.c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, file)) {
            std::string shape = line;
            while (!shape.empty() && (shape.back() == '\n' || shape.back() == '\r'))
                shape.pop_back();
            if (!shape.empty())
                shapes.push_back(shape);
        }
        std::fclose(file);
    }
    std::remove(list.c_str());
    return shapes;
}

struct StretchResult {
    bool ok = false;        // written and measured, perhaps killed at the time limit
    bool completed = false; // and quintara-clean finished
    double bytes_per_byte = 0;
};

// Writes, measures and removes one stretch file; prints its table row.
StretchResult measure_stretch(const StretchOptions& options, const std::string& shape,
                              std::size_t bytes)
{
    const std::string path = options.directory + "/stretch_" + shape + ".txt";
    StretchResult result;
    if (!measure({options.make_inputs, "--stretch", shape, path, std::to_string(bytes)}).ok) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::remove(path.c_str());
        return result;
    }
    const double file_mib = static_cast<double>(file_size(path).value_or(0)) / MIB;
    const Usage cat = measure({"cat", path});
    const Usage clean = measure(
        {options.quintara_clean, "--min-repeats", options.min_repeats, path}, options.time_limit);
    std::remove(path.c_str());
    const double working_mib = clean.peak_mib - cat.peak_mib - file_mib;
    result.bytes_per_byte = file_mib > 0 ? working_mib / file_mib : 0;
    result.completed = cat.ok && clean.ok;
    // A run killed at the time limit is a figure too, one that is short.
    result.ok = cat.ok && (clean.ok || clean.killed);
    std::string peak_goal = "-";
    // The peak's goal is set for a 16 MiB file.
    if (bytes <= (std::size_t{16} << 20))
        peak_goal = clean.peak_mib <= GOAL_PEAK_MIB ? "met" : "NOT MET";
    const char* state = clean.killed       ? "killed at the time limit: peak so far"
                        : result.completed ? "completed"
                                           : "FAILED";
    std::printf("| %s | %.1f | %.1f | %.1f | %.2f s | %.2f | %s | %s | %s |\n", shape.c_str(),
                file_mib, cat.peak_mib, clean.peak_mib, clean.seconds, result.bytes_per_byte,
                peak_goal.c_str(), result.bytes_per_byte <= GOAL_BYTES_PER_BYTE ? "met" : "NOT MET",
                state);
    std::fflush(stdout);
    return result;
}

void print_stretch_header()
{
    std::printf("| shape | file MiB | cat peak MiB | quintara-clean peak MiB | wall time | working "
                "bytes per byte | peak <= %.0f MiB | <= %.0f bytes per byte | run |\n"
                "|---|---|---|---|---|---|---|---|---|\n",
                GOAL_PEAK_MIB, GOAL_BYTES_PER_BYTE);
}

int measure_stretches(const StretchOptions& options)
{
    std::vector<std::string> shapes;
    if (options.shape.empty())
        shapes = listed_shapes(options);
    else
        shapes.push_back(options.shape);
    if (shapes.empty()) {
        std::fprintf(stderr, "no stretch shapes from %s\n", options.make_inputs.c_str());
        return 1;
    }
    std::printf(
        "One stretch of Hangul and whitespace per file, quintara-clean --min-repeats %s; "
        "working bytes per byte = (peak - cat's peak - file) / file; time limit %.0f s.\n\n",
        options.min_repeats.c_str(), options.time_limit);
    print_stretch_header();
    bool failed = false;
    std::string worst;
    double worst_bytes_per_byte = -1;
    for (const std::string& shape : shapes) {
        const StretchResult result = measure_stretch(options, shape, options.bytes);
        failed = failed || !result.ok;
        if (result.completed && result.bytes_per_byte > worst_bytes_per_byte) {
            worst_bytes_per_byte = result.bytes_per_byte;
            worst = shape;
        }
    }
    if (options.worst_at > 0 && !worst.empty()) {
        std::printf("\nThe shape with the most working memory per byte, %s, at %zu bytes:\n\n",
                    worst.c_str(), options.worst_at);
        // The file and its working memory at the rate just measured; a run
        // that would take most of the machine's memory is not started.
        const double needed = double(options.worst_at) * (1 + worst_bytes_per_byte);
        const double physical = double(sysconf(_SC_PHYS_PAGES)) * double(sysconf(_SC_PAGESIZE));
        if (needed > 0.75 * physical) {
            std::printf("Not run: it would need about %.1f GiB, and this machine has %.1f GiB.\n",
                        needed / (1 << 30), physical / (1 << 30));
            return 1;
        }
        print_stretch_header();
        failed = !measure_stretch(options, worst, options.worst_at).ok || failed;
    }
    return failed ? 1 : 0;
}

int usage(const char* program)
{
    std::fprintf(stderr,
                 "usage: %s QUINTARA_CLEAN PATH [ROUNDS]\n"
                 "       %s --stretches QUINTARA_CLEAN MAKE_CLEAN_INPUTS DIRECTORY [--bytes N] "
                 "[--shape NAME] [--worst-at BYTES] [--time-limit SECONDS] [--min-repeats N]\n",
                 program, program);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if ((argc == 3 || argc == 4) && std::string(argv[1]) != "--stretches")
        return measure_one_file(argv[1], argv[2], argc == 4 ? std::max(std::atoi(argv[3]), 1) : 5);
    if (argc < 5 || std::string(argv[1]) != "--stretches")
        return usage(argv[0]);
    StretchOptions options;
    options.quintara_clean = argv[2];
    options.make_inputs = argv[3];
    options.directory = argv[4];
    for (int i = 5; i < argc; i += 2) {
        const std::string option = argv[i];
        if (i + 1 == argc)
            return usage(argv[0]);
        const std::string value = argv[i + 1];
        char* end = nullptr;
        if (option == "--bytes")
            options.bytes = std::strtoull(value.c_str(), &end, 10);
        else if (option == "--worst-at")
            options.worst_at = std::strtoull(value.c_str(), &end, 10);
        else if (option == "--time-limit")
            options.time_limit = std::strtod(value.c_str(), &end);
        else if (option == "--shape")
            options.shape = value;
        else if (option == "--min-repeats")
            options.min_repeats = value;
        else
            return usage(argv[0]);
        if (end != nullptr && (*end != '\0' || value.empty()))
            return usage(argv[0]);
    }
    return measure_stretches(options);
}
