// quintara-clean: the Hangul repeat filter as a command-line tool. Reads UTF-8
// from each file named (standard input for none or "-"), writes the filtered
// text to standard output file after file. A file that cannot be read or is
// not valid UTF-8 is reported on standard error, contributes nothing to the
// output, and makes the exit status 1; a bad option gives status 2.
#include "hangul_repeat_core.h"
#include "utf8_codec.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* PROGRAM = "quintara-clean";
constexpr int EXIT_INPUT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

void print_usage(std::FILE* to)
{
    std::fprintf(to,
                 "Usage: %s [--min-repeats N] [FILE]...\n"
                 "Collapses Hangul words repeated several times in a row into one occurrence.\n"
                 "Reads UTF-8 from each FILE in turn, or from standard input when there is\n"
                 "none or FILE is -, and writes the filtered text to standard output.\n"
                 "\n"
                 "  --min-repeats N  repetitions that must follow a first occurrence, with or\n"
                 "                   without whitespace between them (default 2, at least 1)\n"
                 "  --help           show this help and exit\n"
                 "\n"
                 "Exit status: 0 on success, 1 if an input could not be read or was not valid\n"
                 "UTF-8 (it is skipped), 2 on a bad option.\n",
                 PROGRAM);
}

std::optional<int> parse_min_repeats(std::string_view text)
{
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > INT_MAX)
        return std::nullopt;
    return static_cast<int>(value);
}

bool read_all(std::FILE* file, std::string& bytes)
{
    char chunk[1 << 16];
    for (;;) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
        bytes.append(chunk, got);
        if (got < sizeof chunk)
            return std::ferror(file) == 0;
    }
}

// Reads one input whole; reports and returns false when it cannot be read.
bool read_input(const std::string& name, std::string& bytes)
{
    if (name == "-") {
        if (read_all(stdin, bytes))
            return true;
        std::fprintf(stderr, "%s: standard input: %s\n", PROGRAM, std::strerror(errno));
        return false;
    }
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "%s: %s: %s\n", PROGRAM, name.c_str(), std::strerror(errno));
        return false;
    }
    const bool ok = read_all(file, bytes);
    const int error = errno;
    std::fclose(file);
    if (!ok)
        std::fprintf(stderr, "%s: %s: %s\n", PROGRAM, name.c_str(), std::strerror(error));
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    int min_repeats = 2;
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
            return 0;
        } else if (arg == "--min-repeats" || arg.substr(0, 14) == "--min-repeats=") {
            std::string_view value;
            if (arg.size() > 13) {
                value = arg.substr(14);
            } else if (i + 1 < argc) {
                value = argv[++i];
            } else {
                std::fprintf(stderr, "%s: --min-repeats needs a value\n", PROGRAM);
                return EXIT_USAGE;
            }
            const std::optional<int> parsed = parse_min_repeats(value);
            if (!parsed) {
                std::fprintf(stderr,
                             "%s: --min-repeats: '%.*s' is not a whole number from 1 to %d\n",
                             PROGRAM, static_cast<int>(value.size()), value.data(), INT_MAX);
                return EXIT_USAGE;
            }
            min_repeats = *parsed;
        } else {
            std::fprintf(stderr, "%s: unknown option '%s'\n", PROGRAM, argv[i]);
            print_usage(stderr);
            return EXIT_USAGE;
        }
    }
    if (inputs.empty())
        inputs.emplace_back("-");

    int status = 0;
    std::string bytes;
    std::u16string text;
    std::u16string filtered;
    std::string encoded;
    for (const std::string& name : inputs) {
        bytes.clear();
        text.clear();
        if (!read_input(name, bytes)) {
            status = EXIT_INPUT_FAILED;
            continue;
        }
        if (const auto offset = hangul::decode_utf8(bytes, text)) {
            std::fprintf(stderr, "%s: %s: invalid UTF-8 at byte offset %zu\n", PROGRAM,
                         name == "-" ? "standard input" : name.c_str(), *offset);
            status = EXIT_INPUT_FAILED;
            continue;
        }
        std::u16string_view result = text;
        if (hangul::collapse_korean_repeats(text, min_repeats, filtered))
            result = filtered;
        encoded.clear();
        hangul::encode_utf8(result, encoded);
        if (std::fwrite(encoded.data(), 1, encoded.size(), stdout) != encoded.size() ||
            std::fflush(stdout) != 0) {
            std::fprintf(stderr, "%s: cannot write standard output: %s\n", PROGRAM,
                         std::strerror(errno));
            return EXIT_INPUT_FAILED;
        }
    }
    return status;
}
