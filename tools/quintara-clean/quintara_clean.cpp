// quintara-clean: the Hangul repeat filter as a command-line tool. Reads UTF-8
// from each file named (standard input for none or "-"), writes the filtered
// text to standard output file after file. A file that cannot be read or is
// not valid UTF-8 is reported on standard error, contributes nothing to the
// output, and makes the exit status 1; a bad option gives status 2; a failed
// write of standard output stops the tool with status 3. A file that is cut
// short while it is read, or memory that runs out while an input is
// filtered, ends the tool with status 1 and a message, after what was
// already written. The filtered text of standard input longer than
// a window is spooled to unnamed files in $TMPDIR; a spool that cannot be
// made or written is reported with its cause, status 1, and nothing of that
// input is written.
//
// With --in-place each file named is replaced by its filtered text instead
// (clean_in_place.h); a file that cannot be read, is not valid UTF-8, is
// not a regular file or is written to while it is read (status 1), or whose
// new text cannot be written (status 3), is left as it was, and the other
// files are still processed.
// The exit status is the highest that applies. --progress draws a progress
// line on standard error when it is a terminal (clean_progress.h).
//
// The environment variable QUINTARA_CLEAN_CHUNK_BYTES sets the chunk size
// (4 bytes to 1 GiB) so that tests can cut small files at many places.
#include "clean_in_place.h"
#include "clean_input.h"
#include "clean_output.h"
#include "clean_progress.h"
#include "clean_signals.h"
#include "clean_spool.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <new>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Builds whose leak check runs at exit, which must return from main.
#if defined(__SANITIZE_ADDRESS__)
#define QUINTARA_CLEAN_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUINTARA_CLEAN_LEAK_CHECKED 1
#endif
#endif

namespace {

constexpr const char* PROGRAM = "quintara-clean";
constexpr int EXIT_INPUT_FAILED = 1;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_OUTPUT_FAILED = 3;
constexpr const char* CHUNK_VARIABLE = "QUINTARA_CLEAN_CHUNK_BYTES";
constexpr unsigned MAX_THREADS = 1024;

enum class OptionId { in_place, min_repeats, threads, progress, help, version };

// The options the tool takes, in the order --help lists them. Parsing goes
// by this table, and --help prints it, so that every option taken is shown.
struct OptionSpec {
    OptionId id;
    std::string_view short_name; // empty: none
    std::string_view long_name;
    std::string_view value; // the value's name; empty: the option takes none
    std::string_view help;  // lines separated by '\n'
};

constexpr OptionSpec OPTIONS[] = {
    {.id = OptionId::in_place,
     .short_name = "-i",
     .long_name = "--in-place",
     .value = "",
     .help = "replace each FILE by its filtered text, written to a\n"
             "new file beside it, synced and renamed over it; the\n"
             "file keeps its mode (and owner and group where\n"
             "permitted), and a symbolic link's target is replaced. A\n"
             "FILE that cannot be read, is not valid UTF-8 or is not\n"
             "a regular file, or whose new text cannot be written, is\n"
             "left as it was. Standard input cannot be edited in\n"
             "place"},
    {.id = OptionId::min_repeats,
     .short_name = "",
     .long_name = "--min-repeats",
     .value = "N",
     .help = "repetitions that must follow a first occurrence, with\n"
             "or without whitespace between them (default 2, at least\n"
             "1)"},
    {.id = OptionId::threads,
     .short_name = "",
     .long_name = "--threads",
     .value = "N",
     .help = "threads that filter and validate, from 1 (no pool: all\n"
             "on one thread) to 1024 (default: the processors this\n"
             "process may use, as its CPU mask and quota allow, at\n"
             "most 8)"},
    {.id = OptionId::progress,
     .short_name = "",
     .long_name = "--progress",
     .value = "",
     .help = "show the bytes done, the rate and the time left on\n"
             "standard error, when it is a terminal"},
    {.id = OptionId::help,
     .short_name = "-h",
     .long_name = "--help",
     .value = "",
     .help = "show this help and exit"},
    {.id = OptionId::version,
     .short_name = "",
     .long_name = "--version",
     .value = "",
     .help = "show the version and exit"},
};

void print_usage(std::FILE* to)
{
    std::fprintf(to,
                 "Usage: %s [OPTION]... [FILE]...\n"
                 "Collapses Hangul words repeated several times in a row into one occurrence.\n"
                 "Reads UTF-8 from each FILE in turn, or from standard input when there is\n"
                 "none or FILE is -, and writes the filtered text to standard output; with\n"
                 "--in-place, replaces each FILE by its filtered text instead.\n"
                 "\n",
                 PROGRAM);
    constexpr std::size_t column = 24;
    for (const OptionSpec& option : OPTIONS) {
        std::string left = "  ";
        left += option.short_name.empty() ? "    " : std::string(option.short_name) + ", ";
        left += option.long_name;
        if (!option.value.empty()) {
            left += ' ';
            left += option.value;
        }
        left.resize(std::max(column, left.size() + 2), ' ');
        std::string_view help = option.help;
        for (bool first = true; !help.empty(); first = false) {
            const std::size_t end = std::min(help.find('\n'), help.size());
            std::fprintf(to, "%s%.*s\n", first ? left.c_str() : std::string(column, ' ').c_str(),
                         static_cast<int>(end), help.data());
            help.remove_prefix(std::min(end + 1, help.size()));
        }
    }
    std::fputs("\n"
               "Exit status (the highest that applies, when several do):\n"
               "  0  every input was filtered and written, or replaced\n"
               "  1  an input could not be read, was not valid UTF-8 or (with --in-place)\n"
               "     was not a regular file or was written to while it was read, or\n"
               "     standard input could not be spooled to $TMPDIR: nothing of it was\n"
               "     written, the other inputs were; or a file became shorter while it\n"
               "     was read, or memory ran out while an input was filtered: the tool\n"
               "     stopped there\n"
               "  2  bad usage: an unknown option, a bad value, or --in-place without a\n"
               "     FILE or with -; nothing was read\n"
               "  3  writing standard output failed (a full disk, a closed pipe); the tool\n"
               "     stopped there. With --in-place: a file's new text could not be\n"
               "     written (a read-only directory, a full disk, a file-size limit); the\n"
               "     file was left as it was and the other files were still processed.\n"
               "     Or the new text is in place but its directory could not be synced\n",
               to);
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

// The progress line, when one is drawn; messages erase it first.
quintara::clean::ProgressLine* progress_line = nullptr;

// A message on standard error, in place of the progress line if one is shown.
[[gnu::format(printf, 1, 2)]] void report(const char* format, ...)
{
    if (progress_line != nullptr)
        progress_line->clear();
    std::va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
}

void raise_status(int& status, int to)
{
    status = std::max(status, to);
}

// What to say when a mapped file is cut short under the tool: reading the
// mapping past the file's new end raises SIGBUS.
char shrunk_message[4200];

void write_to_standard_error(const char* text)
{
    const ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

void report_shrunk_file(int)
{
    quintara::clean::remove_pending_temporary_file();
    if (quintara::clean::progress_line_shown())
        write_to_standard_error("\n");
    write_to_standard_error(shrunk_message);
    ::_exit(EXIT_INPUT_FAILED);
}

// What to say when memory runs out while an input is filtered.
char out_of_memory_message[4200] = "quintara-clean: not enough memory\n";

// Ends the tool when an exception escapes, on whichever thread it is thrown.
// Memory that runs out (std::bad_alloc, from the filter's buffers or the
// tool's own) is reported for the input under way, status 1; anything else
// aborts, as it would without this. Either way the temporary file of an
// in-place edit is removed first.
[[noreturn]] void end_on_uncaught_exception()
{
    quintara::clean::remove_pending_temporary_file();
    bool out_of_memory = false;
    if (const std::exception_ptr thrown = std::current_exception()) {
        try {
            std::rethrow_exception(thrown);
        } catch (const std::bad_alloc&) {
            out_of_memory = true;
        } catch (...) {
        }
    }
    if (quintara::clean::progress_line_shown())
        write_to_standard_error("\n");
    if (!out_of_memory)
        std::abort();
    write_to_standard_error(out_of_memory_message);
    ::_exit(EXIT_INPUT_FAILED);
}

// Ends the tool as the signal would, once the temporary file of an in-place
// edit is removed; installed with SA_RESETHAND, so the signal raised again
// takes its default action.
void end_on_signal(int signal_number)
{
    quintara::clean::remove_pending_temporary_file();
    if (quintara::clean::progress_line_shown())
        write_to_standard_error("\n");
    std::raise(signal_number);
}

// Does nothing, so that a write beyond the file-size limit fails with EFBIG
// and is reported, instead of SIGXFSZ ending the tool without a word.
void ignore_file_size_signal(int) {}

// A standard descriptor closed when the tool starts would be the first one
// that it opens next: a file named before "-" would be read again as
// standard input, and standard output would be written into the spool and
// lost. Each closed one is taken by /dev/null, opened the other way round,
// so that using it fails as using a closed descriptor does (EBADF).
void hold_closed_standard_descriptors()
{
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        const int held =
            ::open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
        if (held >= 0 && held != fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
}

// Writes what --help or --version left in standard output's buffer; status
// 3 and a message when that fails, as when the filtered text cannot be
// written.
int finish_standard_output()
{
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return 0;
    const int error = errno;
    std::fprintf(stderr, "%s: cannot write standard output: %s\n", PROGRAM, std::strerror(error));
    return EXIT_OUTPUT_FAILED;
}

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

// The option that `arg` names: its short or long name, or "--name=VALUE"
// for one that takes a value.
const OptionSpec* find_option(std::string_view arg)
{
    for (const OptionSpec& option : OPTIONS) {
        if (arg == option.long_name || (!option.short_name.empty() && arg == option.short_name))
            return &option;
        if (!option.value.empty() && arg.size() > option.long_name.size() &&
            arg.starts_with(option.long_name) && arg[option.long_name.size()] == '=')
            return &option;
    }
    return nullptr;
}

// Processes one input to standard output; false when the tool must stop:
// writing standard output failed, or a file became shorter while it was read
// (what was written of it may hold bytes it never had).
bool clean_one(const std::string& name, quintara::clean::InputCleaner& cleaner, int& status)
{
    const std::string shown = display_name(name);
    std::snprintf(shrunk_message, sizeof shrunk_message,
                  "%s: %s: the file became shorter while it was read\n", PROGRAM, shown.c_str());
    std::snprintf(out_of_memory_message, sizeof out_of_memory_message,
                  "%s: %s: not enough memory to filter it\n", PROGRAM, shown.c_str());
    int fd = STDIN_FILENO;
    if (name != "-") {
        fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            report("%s: %s: %s\n", PROGRAM, shown.c_str(), std::strerror(errno));
            raise_status(status, EXIT_INPUT_FAILED);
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
        report("%s: %s: %s\n", PROGRAM, shown.c_str(), std::strerror(result.error_number));
        break;
    case quintara::clean::InputStatus::invalid_utf8:
        report("%s: %s: invalid UTF-8 at byte offset %zu\n", PROGRAM, shown.c_str(), result.offset);
        break;
    case quintara::clean::InputStatus::shrunk:
        report("%s", shrunk_message);
        raise_status(status, EXIT_INPUT_FAILED);
        return false;
    case quintara::clean::InputStatus::spool_failed:
        report("%s: %s: cannot spool to a temporary file in %s: %s\n", PROGRAM, shown.c_str(),
               quintara::clean::spool_directory().c_str(), std::strerror(result.error_number));
        break;
    case quintara::clean::InputStatus::output_failed:
        report("%s: cannot write standard output: %s\n", PROGRAM,
               std::strerror(result.error_number));
        raise_status(status, EXIT_OUTPUT_FAILED);
        return false;
    }
    raise_status(status, EXIT_INPUT_FAILED);
    return true;
}

// Replaces one file by its filtered text; false when the tool must stop: the
// file became shorter while it was read (the tool stops then as it does on
// standard output). Every failure leaves the file as it was, except a
// directory that cannot be synced after the rename.
bool edit_one(const std::string& name, quintara::clean::InputCleaner& cleaner, int& status)
{
    using quintara::clean::EditStep;
    using quintara::clean::InputStatus;
    const char* const shown = name.c_str();
    const char* const unchanged = "; the file is left unchanged";
    std::snprintf(shrunk_message, sizeof shrunk_message,
                  "%s: %s: the file became shorter while it was read%s\n", PROGRAM, shown,
                  unchanged);
    std::snprintf(out_of_memory_message, sizeof out_of_memory_message,
                  "%s: %s: not enough memory to filter it%s\n", PROGRAM, shown, unchanged);
    quintara::clean::InPlaceFile file(name);
    if (!file.open()) {
        if (file.failed_step() == EditStep::not_regular)
            report("%s: %s: not a regular file, which --in-place cannot replace\n", PROGRAM, shown);
        else
            report("%s: %s: %s\n", PROGRAM, shown, std::strerror(file.error_number()));
        raise_status(status, EXIT_INPUT_FAILED);
        return true;
    }
    if (!file.create_temporary()) {
        report("%s: %s: cannot create a temporary file in %s: %s%s\n", PROGRAM, shown,
               file.directory_path().c_str(), std::strerror(file.error_number()), unchanged);
        raise_status(status, EXIT_OUTPUT_FAILED);
        return true;
    }
    quintara::clean::OutputWriter out(file.temporary());
    cleaner.set_output(out);
    const quintara::clean::InputResult result = cleaner.clean(file.input());
    switch (result.status) {
    case InputStatus::written:
        break;
    case InputStatus::unreadable:
        report("%s: %s: %s%s\n", PROGRAM, shown, std::strerror(result.error_number), unchanged);
        raise_status(status, EXIT_INPUT_FAILED);
        return true;
    case InputStatus::invalid_utf8:
        report("%s: %s: invalid UTF-8 at byte offset %zu%s\n", PROGRAM, shown, result.offset,
               unchanged);
        raise_status(status, EXIT_INPUT_FAILED);
        return true;
    case InputStatus::shrunk:
        file.abandon();
        report("%s", shrunk_message);
        raise_status(status, EXIT_INPUT_FAILED);
        return false;
    case InputStatus::spool_failed:
        report("%s: %s: cannot spool to a temporary file in %s: %s%s\n", PROGRAM, shown,
               quintara::clean::spool_directory().c_str(), std::strerror(result.error_number),
               unchanged);
        raise_status(status, EXIT_INPUT_FAILED);
        return true;
    case InputStatus::output_failed:
        file.set_failure(EditStep::write, result.error_number);
        break;
    }
    if (file.failed_step() == EditStep::none)
        file.commit();
    switch (file.failed_step()) {
    case EditStep::none:
        return true;
    case EditStep::changed:
        report("%s: %s: the file was written to while it was read%s\n", PROGRAM, shown, unchanged);
        raise_status(status, EXIT_INPUT_FAILED);
        return true;
    case EditStep::write:
        report("%s: %s: cannot write the filtered text to a temporary file in %s: %s%s\n", PROGRAM,
               shown, file.directory_path().c_str(), std::strerror(file.error_number()), unchanged);
        break;
    case EditStep::sync:
        report("%s: %s: cannot sync the filtered text to storage: %s%s\n", PROGRAM, shown,
               std::strerror(file.error_number()), unchanged);
        break;
    case EditStep::rename:
        report("%s: %s: cannot rename the filtered text over the file: %s%s\n", PROGRAM, shown,
               std::strerror(file.error_number()), unchanged);
        break;
    case EditStep::sync_directory:
        report("%s: %s: the filtered text is in place, but its directory %s could not be "
               "synced: %s\n",
               PROGRAM, shown, file.directory_path().c_str(), std::strerror(file.error_number()));
        break;
    case EditStep::open_input:
    case EditStep::not_regular:
    case EditStep::create_temporary:
        break;
    }
    raise_status(status, EXIT_OUTPUT_FAILED);
    return true;
}

// The bytes that the inputs hold, for the progress line; nothing when one
// of them is a stream, whose length is known only at its end. Files that
// are missing count for nothing, as do, with --in-place, those that are
// not regular files.
std::optional<unsigned long long> total_bytes(const std::vector<std::string>& inputs, bool in_place)
{
    unsigned long long total = 0;
    for (const std::string& name : inputs) {
        struct stat status {};
        if (name == "-") {
            if (::fstat(STDIN_FILENO, &status) != 0 || !S_ISREG(status.st_mode))
                return std::nullopt;
            const off_t position = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
            if (position >= 0 && position < status.st_size)
                total += static_cast<unsigned long long>(status.st_size - position);
        } else if (::stat(name.c_str(), &status) == 0) {
            if (S_ISREG(status.st_mode))
                total += static_cast<unsigned long long>(status.st_size);
            else if (!in_place && !S_ISDIR(status.st_mode))
                return std::nullopt;
        }
    }
    return total;
}

// Makes the signals that end the tool remove an in-place edit's temporary
// file first. A signal that was ignored when the tool started (nohup) stays
// ignored.
void remove_temporary_files_on_signals()
{
    for (const int signal_number : quintara::clean::ENDING_SIGNALS) {
        struct sigaction previous {};
        if (sigaction(signal_number, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = end_on_signal;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        sigaction(signal_number, &action, nullptr);
    }
}

} // namespace

int main(int argc, char** argv)
{
    hold_closed_standard_descriptors();
    std::set_terminate(end_on_uncaught_exception);
    // A closed pipe on standard output is reported as a failed write (EPIPE,
    // status 3) rather than ending the process without a word.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGBUS, report_shrunk_file);
#if defined(__GLIBC__)
    // The filter's buffers for a long stretch of syllables run to megabytes
    // and are freed between its phases. By default glibc raises its mapping
    // threshold to the size of the first such block freed and serves later
    // ones from the heap, which keeps their pages when they are freed: a
    // fixed threshold gives each back to the system at once, so the peak is
    // what is held at one time.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    struct sigaction file_size {};
    file_size.sa_handler = ignore_file_size_signal;
    sigemptyset(&file_size.sa_mask);
    sigaction(SIGXFSZ, &file_size, nullptr);

    quintara::clean::CleanOptions options;
    std::vector<std::string> inputs;
    bool in_place = false;
    bool progress = false;
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (options_done || arg == "-" || arg.substr(0, 1) != "-") {
            inputs.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            options_done = true;
            continue;
        }
        const OptionSpec* const option = find_option(arg);
        if (option == nullptr) {
            std::fprintf(stderr, "%s: unknown option '%s'\n", PROGRAM, argv[i]);
            print_usage(stderr);
            return EXIT_USAGE;
        }
        switch (option->id) {
        case OptionId::in_place:
            in_place = true;
            break;
        case OptionId::progress:
            progress = true;
            break;
        case OptionId::help:
            print_usage(stdout);
            return finish_standard_output();
        case OptionId::version:
            std::printf("%s %s\n", PROGRAM, QUINTARA_VERSION);
            return finish_standard_output();
        case OptionId::min_repeats: {
            const auto value = option_value(option->long_name, argc, argv, i);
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
            break;
        }
        case OptionId::threads: {
            const auto value = option_value(option->long_name, argc, argv, i);
            if (!value)
                return EXIT_USAGE;
            const auto parsed = parse_decimal(*value, 1, MAX_THREADS);
            if (!parsed) {
                std::fprintf(stderr, "%s: --threads: '%.*s' is not a whole number from 1 to %u\n",
                             PROGRAM, static_cast<int>(value->size()), value->data(), MAX_THREADS);
                return EXIT_USAGE;
            }
            options.threads = static_cast<unsigned>(*parsed);
            break;
        }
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
    if (in_place && (inputs.empty() || std::ranges::find(inputs, "-") != inputs.end())) {
        std::fprintf(stderr,
                     "%s: --in-place needs the names of the files to edit; standard input "
                     "cannot be edited in place\n",
                     PROGRAM);
        return EXIT_USAGE;
    }
    if (inputs.empty())
        inputs.emplace_back("-");
    if (in_place)
        remove_temporary_files_on_signals();

    std::unique_ptr<quintara::clean::ProgressLine> line;
    if (progress && ::isatty(STDERR_FILENO)) {
        line = std::make_unique<quintara::clean::ProgressLine>(STDERR_FILENO,
                                                               total_bytes(inputs, in_place));
        progress_line = line.get();
    }

    quintara::clean::OutputWriter out(STDOUT_FILENO);
    quintara::clean::InputCleaner cleaner(options, out);
    cleaner.set_progress(line.get());
    int status = 0;
    for (const std::string& name : inputs) {
        if (!(in_place ? edit_one(name, cleaner, status) : clean_one(name, cleaner, status)))
            break;
    }
    if (line)
        line->finish();
#if defined(QUINTARA_CLEAN_LEAK_CHECKED)
    return status;
#else
    // Every output is written and the pool's workers are idle: ending here
    // spares joining each worker and freeing their stacks, the buffers and
    // the heap, which the end of the process undoes anyway. Under the
    // address sanitizer the tool returns, so that its leak check runs.
    std::fflush(nullptr);
    std::_Exit(status);
#endif
}
