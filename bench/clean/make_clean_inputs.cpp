// Writes the inputs of the whole-process benchmarks: into the directory
// given, transcript_korean.txt and latin.txt, 10,000,000 bytes each (or just
// under, to end on a code point); with --large, one transcript-like file of
// the size given.
//   make_clean_inputs DIRECTORY
//   make_clean_inputs --large PATH BYTES
#include "clean_bench_files.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--large") {
        if (!write_large_transcript(argv[2], std::strtoull(argv[3], nullptr, 10))) {
            std::perror(argv[2]);
            return 1;
        }
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY | --large PATH BYTES\n", argv[0]);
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
