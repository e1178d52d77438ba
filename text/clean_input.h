// One input of quintara-clean, from its descriptor to standard output.
//
// A regular file is read twice through one reused buffer: the first read
// validates it as UTF-8 chunk by chunk, carrying a sequence that straddles
// two reads over to the next, and writes nothing; the second read (from the
// page cache, as a rule) cuts the text after its last cut point
// (clean_chunk_cut.h), filters the chunk and writes the result before the
// next chunk is read. A file that fits in one buffer is read once. So an
// invalid file writes nothing, and memory stays at about the buffer plus the
// longest stretch of Hangul and whitespace (the buffer grows to hold one).
// Anything else (a pipe, a terminal) cannot be read twice and is held whole,
// validated, and filtered in chunks from memory.
#pragma once

#include "clean_output.h"

#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace clean {

// The size of the read buffer and of the chunks handed to the filter. At
// 1 MiB the buffer stays in the caches between the read and the filter; see
// the whole-process benchmark in the README.
constexpr std::size_t DEFAULT_CHUNK_BYTES = std::size_t{1} << 20;
// A read must have room for a carried sequence and one byte more.
constexpr std::size_t MIN_CHUNK_BYTES = 4;
constexpr std::size_t MAX_CHUNK_BYTES = std::size_t{1} << 30;

struct CleanOptions {
    int min_repeats = 2;
    std::size_t chunk_bytes = DEFAULT_CHUNK_BYTES;
};

enum class InputStatus {
    written,
    unreadable,   // a read failed; error_number says why
    invalid_utf8, // offset is where the first bad sequence starts
    changed,      // the file changed between the two reads
    output_failed // a write of standard output failed; error_number says why
};

struct InputResult {
    InputStatus status = InputStatus::written;
    int error_number = 0;
    std::size_t offset = 0;
};

class InputCleaner {
public:
    InputCleaner(const CleanOptions& options, OutputWriter& out);

    // Filters all that `fd` delivers from its current position on. A regular
    // file's position is left after what was read.
    InputResult clean(int fd);

private:
    // The result and the number of bytes read from `start` on.
    std::pair<InputResult, std::size_t> clean_regular_file(int fd, long long start);
    InputResult clean_stream(int fd);
    // Filters valid text that may be longer than a chunk, cutting it.
    bool filter_held_text(std::string_view text);
    // Filters one chunk of valid text and writes its result.
    bool filter_chunk(std::string_view chunk);
    void reserve(std::size_t capacity, std::size_t keep);

    CleanOptions options_;
    OutputWriter& out_;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::vector<std::string_view> pieces_;
};

} // namespace clean
