// Whole-process benchmark of quintara-clean: `quintara-clean FILE > /dev/null`
// side by side with `cat FILE > /dev/null` and with the PCRE2-JIT peer program
// on the same file, in interleaved rounds (each in a new order), medians
// reported. Before timing, checks that the peer's output equals
// quintara-clean's. Then, in this process, times the two parts of quintara-clean's work that are
// not reading and writing: simdjson's validation of the whole file and the filter over the file in
// the tool's chunks, so that the share of the filter shows; and the tool's own UTF-8 validator
// against simdjson's on the same bytes. Last, the fixed cost of a run: `quintara-clean --version`
// against `cat` of an empty file.
// --also=PATH runs another build of quintara-clean (say, of the commit before
// a change) in the same rounds, and prints it against this one afterwards.
//   clean_bench [--window-bytes=N] [--threads=N] [--also=PATH] QUINTARA_CLEAN PCRE2_PEER
//       INPUT_DIR [ROUNDS]
#include "clean_chunk_cut.h"
#include "clean_input.h"
#include "clean_utf8_check.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <numeric>
#include <optional>
#include <quintara/hangul_repeat_filter.h>
#include <random>
#include <simdjson.h>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Program {
    std::string label;
    std::vector<std::string> arguments;
};

// Runs `arguments` with standard output to `out_path`; the wall time in ms,
// or a negative number when the program failed.
double run(const std::vector<std::string>& arguments, const std::string& out_path)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each program's wall times in ms over `rounds` rounds, each round running
// the programs in a new order (from `seed`): in a fixed cycle, the program
// after the peer would always start on the caches and frequency that the
// peer's long run leaves. Nothing when a program fails.
std::optional<std::vector<std::vector<double>>>
shuffled_rounds(const std::vector<Program>& programs, int rounds, unsigned seed)
{
    std::vector<std::vector<double>> times(programs.size());
    std::vector<std::size_t> order(programs.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::mt19937 shuffler(seed);
    for (int round = 0; round < rounds; ++round) {
        std::shuffle(order.begin(), order.end(), shuffler);
        for (const std::size_t which : order) {
            const double ms = run(programs[which].arguments, "/dev/null");
            if (ms < 0) {
                std::fprintf(stderr, "%s failed\n", programs[which].label.c_str());
                return std::nullopt;
            }
            times[which].push_back(ms);
        }
    }
    return times;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename Work> double median_ms(int rounds, Work work)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const Clock::time_point start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return median(times);
}

// The filter over `text` in the chunks quintara-clean hands it.
// The tool's window and chunk size, or --window-bytes.
std::size_t chunk_bytes = quintara::clean::DEFAULT_CHUNK_BYTES;

std::size_t filter_in_chunks(std::string_view text, std::vector<std::string_view>& pieces)
{
    std::size_t out = 0;
    while (!text.empty()) {
        std::size_t cut = text.size();
        if (text.size() > chunk_bytes) {
            cut = quintara::clean::last_cut(text.substr(0, chunk_bytes));
            if (cut == 0)
                cut = text.size();
        }
        pieces.clear();
        quintara::collapse_korean_repeats_utf8(text.substr(0, cut), 2, pieces);
        for (const std::string_view piece : pieces)
            out += piece.size();
        text.remove_prefix(cut);
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    // --window-bytes=N sets quintara-clean's window and chunk size (through
    // QUINTARA_CLEAN_CHUNK_BYTES, which its child processes inherit), and
    // --threads=N its thread count, so that the worth of each is a run with
    // and one without it.
    std::vector<std::string> tool_options;
    std::string also_path;
    while (argc > 1 && std::string_view(argv[1]).starts_with("--")) {
        const std::string_view option = argv[1];
        if (option.starts_with("--window-bytes=")) {
            const char* value = argv[1] + std::strlen("--window-bytes=");
            chunk_bytes = std::strtoull(value, nullptr, 10);
            if (chunk_bytes < 4) {
                std::fprintf(stderr, "--window-bytes needs 4 or more\n");
                return 2;
            }
            ::setenv("QUINTARA_CLEAN_CHUNK_BYTES", value, 1);
            std::printf("window and chunk size: %s bytes\n", value);
        } else if (option.starts_with("--also=")) {
            also_path = std::string(option.substr(std::strlen("--also=")));
            std::printf("other build: %s\n", also_path.c_str());
        } else if (option.starts_with("--threads=")) {
            tool_options = {"--threads", std::string(option.substr(std::strlen("--threads=")))};
            std::printf("quintara-clean threads: %s\n", tool_options[1].c_str());
        } else {
            break;
        }
        ++argv;
        --argc;
    }
    if (argc < 4 || argc > 5) {
        std::fprintf(
            stderr,
            "usage: %s [--window-bytes=N] [--threads=N] [--also=PATH] QUINTARA_CLEAN PCRE2_PEER "
            "INPUT_DIR [ROUNDS]\n",
            argv[0]);
        return 2;
    }
    const std::string clean_path = argv[1];
    const std::string peer_path = argv[2];
    const std::string dir = argv[3];
    const int rounds = argc == 5 ? std::atoi(argv[4]) : 41;
    const std::string scratch = dir + "/clean_bench_output";

    struct Input {
        std::string label;
        std::string file;
    };
    const std::vector<Input> inputs = {{"transcript-like Korean", "transcript_korean.txt"},
                                       {"Latin text", "latin.txt"},
                                       {"subtitles (SRT)", "subtitles.srt"},
                                       {"Korean with English words", "korean_english.txt"}};

    std::printf("%d interleaved rounds; medians in ms\n\n", rounds);
    std::printf("| input | size | cat | quintara-clean | PCRE2-JIT peer | quintara-clean / cat "
                "| peer / quintara-clean | validation alone | filter alone | filter / validation "
                "| the tool's validator | tool's validator / validation |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    bool all_equal = true;
    // For --also: each input's label, this build's and the other's medians.
    struct AlsoRow {
        std::string label;
        double cat_ms;
        double clean_ms;
        double also_ms;
    };
    std::vector<AlsoRow> also_rows;
    for (const Input& input : inputs) {
        const std::string path = dir + "/" + input.file;
        const std::string text = contents(path);

        // The peer must give the same bytes.
        std::vector<std::string> clean_command = {clean_path};
        clean_command.insert(clean_command.end(), tool_options.begin(), tool_options.end());
        clean_command.push_back(path);
        const double ours_ok = run(clean_command, scratch);
        const std::string ours = contents(scratch);
        const double peer_ok = run({peer_path, path}, scratch);
        const std::string peer = contents(scratch);
        std::remove(scratch.c_str());
        if (ours_ok < 0 || peer_ok < 0) {
            std::fprintf(stderr, "%s: %s failed on %s\n", input.label.c_str(),
                         ours_ok < 0 ? "quintara-clean" : "the peer", path.c_str());
            all_equal = false;
            continue;
        }
        if (ours != peer) {
            std::fprintf(stderr, "%s: quintara-clean and the peer differ (%zu and %zu bytes)\n",
                         input.label.c_str(), ours.size(), peer.size());
            all_equal = false;
            continue;
        }

        std::vector<Program> programs = {
            {"cat", {"cat", path}}, {"quintara-clean", clean_command}, {"peer", {peer_path, path}}};
        if (!also_path.empty()) {
            std::vector<std::string> also_command = clean_command;
            also_command[0] = also_path;
            if (run(also_command, scratch) < 0 || contents(scratch) != ours) {
                std::fprintf(stderr, "%s: the other build failed or differs\n",
                             input.label.c_str());
                all_equal = false;
            }
            std::remove(scratch.c_str());
            programs.push_back({"other build", also_command});
        }
        const std::optional<std::vector<std::vector<double>>> timed =
            shuffled_rounds(programs, rounds, 7);
        if (!timed)
            return 1;
        const std::vector<std::vector<double>>& times = *timed;
        const double cat_ms = median(times[0]);
        const double clean_ms = median(times[1]);
        const double peer_ms = median(times[2]);
        if (!also_path.empty())
            also_rows.push_back({input.label, cat_ms, clean_ms, median(times[3])});

        std::vector<std::string_view> pieces;
        std::size_t kept = 0;
        // simdjson's validator, the yardstick, and the tool's own, in
        // alternating rounds.
        std::vector<double> validate_times;
        std::vector<double> own_times;
        for (int round = 0; round < rounds; ++round) {
            validate_times.push_back(median_ms(1, [&] {
                if (!simdjson::validate_utf8(text.data(), text.size()))
                    std::abort();
            }));
            own_times.push_back(median_ms(1, [&] {
                if (!quintara::clean::is_valid_utf8(text))
                    std::abort();
            }));
        }
        const double validate_ms = median(validate_times);
        const double own_ms = median(own_times);
        const double filter_ms = median_ms(rounds, [&] { kept = filter_in_chunks(text, pieces); });
        if (kept != ours.size())
            std::fprintf(stderr, "%s: the filter alone kept %zu bytes\n", input.label.c_str(),
                         kept);

        std::printf("| %s | %.1f MB | %.2f | %.2f | %.2f | %.2fx | %.1fx | %.2f | %.2f | %.1fx | "
                    "%.2f | %.2fx |\n",
                    input.label.c_str(), static_cast<double>(text.size()) / 1e6, cat_ms, clean_ms,
                    peer_ms, clean_ms / cat_ms, peer_ms / clean_ms, validate_ms, filter_ms,
                    filter_ms / validate_ms, own_ms, own_ms / validate_ms);
    }
    if (!also_path.empty()) {
        std::printf("\n| input | this build / cat | other build / cat | this / other |\n");
        std::printf("|---|---|---|---|\n");
        for (const AlsoRow& row : also_rows)
            std::printf("| %s | %.2fx | %.2fx | %.3f |\n", row.label.c_str(),
                        row.clean_ms / row.cat_ms, row.also_ms / row.cat_ms,
                        row.clean_ms / row.also_ms);
    }

    // The fixed cost of a run: `quintara-clean --version` (and the other
    // build's) against `cat` of an empty file, the least a process does.
    {
        const std::string empty = dir + "/clean_bench_empty";
        std::fclose(std::fopen(empty.c_str(), "w"));
        std::vector<Program> programs = {{"cat", {"cat", empty}},
                                         {"quintara-clean", {clean_path, "--version"}}};
        if (!also_path.empty())
            programs.push_back({"other build", {also_path, "--version"}});
        const int start_rounds = 10 * rounds;
        const std::optional<std::vector<std::vector<double>>> timed =
            shuffled_rounds(programs, start_rounds, 11);
        if (!timed)
            return 1;
        const std::vector<std::vector<double>>& times = *timed;
        std::remove(empty.c_str());
        const double cat_ms = median(times[0]);
        const double clean_ms = median(times[1]);
        std::printf("\nStart-up, %d interleaved rounds, medians in ms: cat of an empty file %.3f, "
                    "quintara-clean --version %.3f (%.2fx)",
                    start_rounds, cat_ms, clean_ms, clean_ms / cat_ms);
        if (!also_path.empty()) {
            const double also_ms = median(times[2]);
            std::printf(", other build --version %.3f (%.2fx)", also_ms, also_ms / cat_ms);
        }
        std::printf("\n");
    }
    std::printf("\nThe peer's output equals quintara-clean's: %s\n", all_equal ? "yes" : "NO");
    return all_equal ? 0 : 1;
}
