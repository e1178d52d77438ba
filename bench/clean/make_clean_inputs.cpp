// Writes the inputs of the whole-process benchmarks: into the directory
// given, transcript_korean.txt, latin.txt, subtitles.srt and
// korean_english.txt, 10,000,000 bytes each (or just
// under, to end on a code point); with --large, one transcript-like file of
// the size given; with --stretch, a file of the size given that is one
// stretch of Hangul and whitespace of the shape named (--stretch-shapes
// lists them, one a line).
//   make_clean_inputs DIRECTORY
//   make_clean_inputs --large PATH BYTES
//   make_clean_inputs --stretch SHAPE PATH BYTES
//   make_clean_inputs --stretch-shapes
#include "clean_bench_files.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

int main(int argc, char** argv)
{
    if (argc == 2 && std::string(argv[1]) == "--stretch-shapes") {
        for (const std::string& shape : stretch_shapes())
            std::printf("%s\n", shape.c_str());
        return 0;
    }
    if (argc == 5 && std::string(argv[1]) == "--stretch") {
        try {
            if (!write_stretch(argv[2], argv[3], std::strtoull(argv[4], nullptr, 10))) {
                std::perror(argv[3]);
                return 1;
            }
        } catch (const std::invalid_argument& e) {
            std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
            return 2;
        }
        return 0;
    }
    if (argc == 4 && std::string(argv[1]) == "--large") {
        if (!write_large_transcript(argv[2], std::strtoull(argv[3], nullptr, 10))) {
            std::perror(argv[2]);
            return 1;
        }
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr,
                     "usage: %s DIRECTORY | --large PATH BYTES | --stretch SHAPE PATH BYTES | "
                     "--stretch-shapes\n",
                     argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    constexpr std::size_t BYTES = 10'000'000;
    if (!write_file(dir + "/transcript_korean.txt", transcript_like_korean_utf8(BYTES)) ||
        !write_file(dir + "/latin.txt", latin_text_utf8(BYTES)) ||
        !write_file(dir + "/subtitles.srt", subtitle_srt_utf8(BYTES)) ||
        !write_file(dir + "/korean_english.txt", korean_with_english_utf8(BYTES))) {
        std::perror("cannot write the inputs");
        return 1;
    }
    return 0;
}
