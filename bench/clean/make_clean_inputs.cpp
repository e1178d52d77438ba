// Writes the inputs of the whole-process benchmark into the directory given:
// transcript_korean.txt and latin.txt, 10,000,000 bytes each (or just under,
// to end on a code point).
#include "clean_bench_files.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    constexpr std::size_t BYTES = 10'000'000;
    if (!write_file(dir + "/transcript_korean.txt", transcript_like_korean_utf8(BYTES)) ||
        !write_file(dir + "/latin.txt", latin_text_utf8(BYTES))) {
        std::perror("cannot write the inputs");
        return 1;
    }
    return 0;
}
