// The whole-process peer of quintara-clean: reads one file whole, runs the
// filter's two passes as PCRE2 substitutions (8-bit code units in UTF mode,
// with the JIT, whitespace class written out, replacement "$2"), and writes
// the result to standard output. PCRE2's own UTF check of the first pass is
// its validation of the input; the second pass skips it.
//   pcre2_clean_peer FILE [MIN_REPEATS]
#define PCRE2_CODE_UNIT_WIDTH 8
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pcre2.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string WHITESPACE =
    "\\x{9}-\\x{d}\\x{1c}-\\x{20}\\x{85}\\x{a0}\\x{1680}\\x{2000}-\\x{200a}"
    "\\x{2028}\\x{2029}\\x{202f}\\x{205f}\\x{3000}";
const std::string SYLLABLES = "\\x{ac00}-\\x{d7af}";

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "pcre2_clean_peer: %s\n", what.c_str());
    std::exit(1);
}

std::string pcre2_message(int code)
{
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(code, message, sizeof message);
    return reinterpret_cast<const char*>(message);
}

pcre2_code* compiled(const std::string& pattern)
{
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                     PCRE2_UTF, &error, &offset, nullptr);
    if (code == nullptr)
        fail("cannot compile " + pattern + ": " + pcre2_message(error));
    if (pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) != 0)
        fail("the JIT is not available");
    return code;
}

// Global substitution by group 2; the result is never longer than the input.
void substitute(pcre2_code* code, const std::string& in, std::string& out, uint32_t options,
                pcre2_match_context* context)
{
    out.resize(in.size() + 1);
    PCRE2_SIZE length = out.size();
    static const PCRE2_UCHAR replacement[] = "$2";
    const int rc =
        pcre2_substitute(code, reinterpret_cast<PCRE2_SPTR>(in.data()), in.size(), 0,
                         PCRE2_SUBSTITUTE_GLOBAL | options, nullptr, context, replacement, 2,
                         reinterpret_cast<PCRE2_UCHAR*>(out.data()), &length);
    if (rc < 0)
        fail(pcre2_message(rc));
    out.resize(length);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3)
        fail("usage: pcre2_clean_peer FILE [MIN_REPEATS]");
    const int min_repeats = argc == 3 ? std::atoi(argv[2]) : 2;

    const int fd = ::open(argv[1], O_RDONLY);
    struct stat status;
    if (fd < 0 || ::fstat(fd, &status) != 0)
        fail(std::string(argv[1]) + ": " + std::strerror(errno));
    std::string text(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n <= 0)
            fail(std::string(argv[1]) + ": cannot read");
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);

    pcre2_code* spaced = compiled("(([" + SYLLABLES + "]+)[" + WHITESPACE + "]*)\\2(?:[" +
                                  WHITESPACE + "]*\\2){" + std::to_string(min_repeats - 1) + ",}");
    pcre2_code* adjacent = compiled("(([" + SYLLABLES + "]{2,}))\\2{1,}");
    pcre2_jit_stack* stack = pcre2_jit_stack_create(32 * 1024, 64 * 1024 * 1024, nullptr);
    pcre2_match_context* context = pcre2_match_context_create(nullptr);
    pcre2_jit_stack_assign(context, nullptr, stack);

    std::string middle;
    std::string result;
    substitute(spaced, text, middle, 0, context);
    substitute(adjacent, middle, result, PCRE2_NO_UTF_CHECK, context);

    for (std::size_t written = 0; written < result.size();) {
        const ssize_t n = ::write(STDOUT_FILENO, result.data() + written, result.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail(std::string("cannot write: ") + std::strerror(errno));
        written += static_cast<std::size_t>(n);
    }
    pcre2_match_context_free(context);
    pcre2_jit_stack_free(stack);
    pcre2_code_free(adjacent);
    pcre2_code_free(spaced);
    return 0;
}
