// quintara-clean: the Hangul repeat filter as a command-line tool. Reads UTF-8
// from each file named (standard input for none or "-"), writes the filtered
// text to standard output file after file. A file that cannot be read or is
// not valid UTF-8 is reported on standard error, contributes nothing to the
// output, and makes the exit status 1; a bad option gives status 2; a failed
// write of standard output stops the tool with status 3. A file that is cut
// short while it is read ends the tool with status 1 and a message, after
// what was already written. Standard input longer than a window is spooled
// to an unnamed file in $TMPDIR; a spool that cannot be made or written is
// reported with its cause, status 1, and nothing of that input is written.
//
// The environment variable QUINTARA_CLEAN_CHUNK_BYTES sets the chunk size
// (4 bytes to 1 GiB) so that tests can cut small files at many places.
#include "clean_input.h"
#include "clean_output.h"
#include "clean_spool.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* PROGRAM = "quintara-clean";
constexpr int EXIT_INPUT_FAILED = 1;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_OUTPUT_FAILED = 3;
constexpr const char* CHUNK_VARIABLE = "QUINTARA_CLEAN_CHUNK_BYTES";
constexpr unsigned MAX_THREADS = 1024;

void print_usage(std::FILE* to)
{
    std::fprintf(to,
                 "Usage: %s [--min-repeats N] [--threads N] [FILE]...\n"
                 "Collapses Hangul words repeated several times in a row into one occurrence.\n"
                 "Reads UTF-8 from each FILE in turn, or from standard input when there is\n"
                 "none or FILE is -, and writes the filtered text to standard output.\n"
                 "\n"
                 "  --min-repeats N  repetitions that must follow a first occurrence, with or\n"
                 "                   without whitespace between them (default 2, at least 1)\n"
                 "  --threads N      threads that filter and validate, from 1 (no pool: all\n"
                 "                   on one thread) to 1024 (default: the processors this\n"
                 "                   process may use, as its CPU mask and quota allow, at\n"
                 "                   most 8)\n"
                 "  --help           show this help and exit\n"
                 "\n"
                 "Exit status:\n"
                 "  0  every input was filtered and written\n"
                 "  1  an input could not be read or was not valid UTF-8, or standard input\n"
                 "     could not be spooled to $TMPDIR: nothing of it was written, the other\n"
                 "     inputs were; or a file became shorter while it was read: the tool\n"
                 "     stopped there\n"
                 "  2  bad usage: an unknown option or a bad value\n"
                 "  3  writing standard output failed (a full disk, a closed pipe); the tool\n"
                 "     stopped there\n",
                 PROGRAM);
}

// A decimal number from `low` to `high` (at least 9), leading zeros allowed.
std::optional<unsigned long long> parse_decimal(std::string_view text, unsigned long long low,
                                                unsigned long long high)
{
    if (text.empty())
        return std::nullopt;
    unsigned long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const auto digit = static_cast<unsigned long long>(c - '0');
        if (value > (high - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    if (value < low)
        return std::nullopt;
    return value;
}

std::string display_name(const std::string& name)
{
    return name == "-" ? "standard input" : name;
}

// What to say when a mapped file is cut short under the tool: reading the
// mapping past the file's new end raises SIGBUS.
char shrunk_message[4200];

void report_shrunk_file(int)
{
    const ssize_t ignored = ::write(STDERR_FILENO, shrunk_message, std::strlen(shrunk_message));
    (void)ignored;
    ::_exit(EXIT_INPUT_FAILED);
}

// Does nothing, so that a write beyond the file-size limit fails with EFBIG
// and is reported, instead of SIGXFSZ ending the tool without a word.
void ignore_file_size_signal(int) {}

// The value of option `name` at argv[i], given as "--name=VALUE" or as
// "--name VALUE"; nothing (after a message) when it is missing.
std::optional<std::string_view> option_value(std::string_view name, int argc, char** argv, int& i)
{
    const std::string_view arg = argv[i];
    if (arg.size() > name.size())
        return arg.substr(name.size() + 1);
    if (i + 1 < argc)
        return std::string_view(argv[++i]);
    std::fprintf(stderr, "%s: %.*s needs a value\n", PROGRAM, static_cast<int>(name.size()),
                 name.data());
    return std::nullopt;
}

bool is_option(std::string_view arg, std::string_view name)
{
    return arg == name || (arg.size() > name.size() && arg.substr(0, name.size()) == name &&
                           arg[name.size()] == '=');
}

// Processes one input; false when the tool must stop: writing standard output
// failed, or a file became shorter while it was read (what was written of it
// may hold bytes it never had).
bool clean_one(const std::string& name, quintara::clean::InputCleaner& cleaner, int& status)
{
    const std::string shown = display_name(name);
    std::snprintf(shrunk_message, sizeof shrunk_message,
                  "%s: %s: the file became shorter while it was read\n", PROGRAM, shown.c_str());
    int fd = STDIN_FILENO;
    if (name != "-") {
        fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            std::fprintf(stderr, "%s: %s: %s\n", PROGRAM, shown.c_str(), std::strerror(errno));
            status = EXIT_INPUT_FAILED;
            return true;
        }
    }
    const quintara::clean::InputResult result = cleaner.clean(fd);
    if (fd != STDIN_FILENO)
        ::close(fd);
    switch (result.status) {
    case quintara::clean::InputStatus::written:
        return true;
    case quintara::clean::InputStatus::unreadable:
        std::fprintf(stderr, "%s: %s: %s\n", PROGRAM, shown.c_str(),
                     std::strerror(result.error_number));
        break;
    case quintara::clean::InputStatus::invalid_utf8:
        std::fprintf(stderr, "%s: %s: invalid UTF-8 at byte offset %zu\n", PROGRAM, shown.c_str(),
                     result.offset);
        break;
    case quintara::clean::InputStatus::shrunk:
        std::fputs(shrunk_message, stderr);
        status = EXIT_INPUT_FAILED;
        return false;
    case quintara::clean::InputStatus::spool_failed:
        std::fprintf(stderr, "%s: %s: cannot spool to a temporary file in %s: %s\n", PROGRAM,
                     shown.c_str(), quintara::clean::spool_directory().c_str(),
                     std::strerror(result.error_number));
        break;
    case quintara::clean::InputStatus::output_failed:
        std::fprintf(stderr, "%s: cannot write standard output: %s\n", PROGRAM,
                     std::strerror(result.error_number));
        status = EXIT_OUTPUT_FAILED;
        return false;
    }
    status = EXIT_INPUT_FAILED;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // A closed pipe on standard output is reported as a failed write (EPIPE,
    // status 3) rather than ending the process without a word.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGBUS, report_shrunk_file);
    struct sigaction file_size {};
    file_size.sa_handler = ignore_file_size_signal;
    sigemptyset(&file_size.sa_mask);
    sigaction(SIGXFSZ, &file_size, nullptr);

    quintara::clean::CleanOptions options;
    std::vector<std::string> inputs;
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (options_done || arg == "-" || arg.substr(0, 1) != "-") {
            inputs.emplace_back(arg);
        } else if (arg == "--") {
            options_done = true;
        } else if (arg == "--help" || arg == "-h") {
            print_usage(stdout);
            return std::fflush(stdout) == 0 ? 0 : EXIT_OUTPUT_FAILED;
        } else if (is_option(arg, "--min-repeats")) {
            const auto value = option_value("--min-repeats", argc, argv, i);
            if (!value)
                return EXIT_USAGE;
            const auto parsed = parse_decimal(*value, 1, INT_MAX);
            if (!parsed) {
                std::fprintf(stderr,
                             "%s: --min-repeats: '%.*s' is not a whole number from 1 to %d\n",
                             PROGRAM, static_cast<int>(value->size()), value->data(), INT_MAX);
                return EXIT_USAGE;
            }
            options.min_repeats = static_cast<int>(*parsed);
        } else if (is_option(arg, "--threads")) {
            const auto value = option_value("--threads", argc, argv, i);
            if (!value)
                return EXIT_USAGE;
            const auto parsed = parse_decimal(*value, 1, MAX_THREADS);
            if (!parsed) {
                std::fprintf(stderr, "%s: --threads: '%.*s' is not a whole number from 1 to %u\n",
                             PROGRAM, static_cast<int>(value->size()), value->data(), MAX_THREADS);
                return EXIT_USAGE;
            }
            options.threads = static_cast<unsigned>(*parsed);
        } else {
            std::fprintf(stderr, "%s: unknown option '%s'\n", PROGRAM, argv[i]);
            print_usage(stderr);
            return EXIT_USAGE;
        }
    }
    if (const char* chunk = std::getenv(CHUNK_VARIABLE)) {
        const auto parsed = parse_decimal(chunk, quintara::clean::MIN_CHUNK_BYTES,
                                          quintara::clean::MAX_CHUNK_BYTES);
        if (!parsed) {
            std::fprintf(stderr, "%s: %s: '%s' is not a number of bytes from %zu to %zu\n", PROGRAM,
                         CHUNK_VARIABLE, chunk, quintara::clean::MIN_CHUNK_BYTES,
                         quintara::clean::MAX_CHUNK_BYTES);
            return EXIT_USAGE;
        }
        options.chunk_bytes = static_cast<std::size_t>(*parsed);
    }
    if (inputs.empty())
        inputs.emplace_back("-");

    quintara::clean::OutputWriter out(STDOUT_FILENO);
    quintara::clean::InputCleaner cleaner(options, out);
    int status = 0;
    for (const std::string& name : inputs) {
        if (!clean_one(name, cleaner, status))
            return status;
    }
    return status;
}
