// The whole-process peer of quintara-clean: reads one file whole, runs the
// filter's two passes with the benchmarks' PCRE2 peer in UTF-8 (pcre2_peer.h),
// and writes the result to standard output. PCRE2's own UTF check of the
// first pass is its validation of the input; the second pass skips it.
//   pcre2_clean_peer FILE [MIN_REPEATS]
#include "pcre2_peer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "pcre2_clean_peer: %s\n", what.c_str());
    std::exit(1);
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

    std::string result;
    try {
        Pcre2Utf8Filter filter(min_repeats, true);
        std::string error;
        if (!filter.run(text, result, error))
            fail(error);
    } catch (const std::exception& e) {
        fail(e.what());
    }

    for (std::size_t written = 0; written < result.size();) {
        const ssize_t n = ::write(STDOUT_FILENO, result.data() + written, result.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail(std::string("cannot write: ") + std::strerror(errno));
        written += static_cast<std::size_t>(n);
    }
    return 0;
}
