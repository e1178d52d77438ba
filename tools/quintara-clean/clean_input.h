// One input of quintara-clean, from its descriptor to standard output.
//
// A regular file is mapped in windows, each unmapped before the next is
// mapped, and gone through twice: the first time it is validated as UTF-8
// window by window, a sequence that straddles two windows being checked with
// the second, and nothing is written; the second time each window is cut
// after its last cut point (clean_chunk_cut.h), filtered (in parts on
// several threads when it holds Hangul, clean_chunk_filter.h), and its result
// written before the window is unmapped. So an invalid file writes nothing,
// and memory stays at about a window plus the longest stretch of Hangul and
// whitespace (a window grows to hold one), whatever the file's size. Mapped
// file pages count as resident memory, which is why the windows are unmapped
// as they are done with. A file that fits in one window is mapped once, and
// both passes go through that mapping.
//
// Anything else (a pipe, a terminal, a file that cannot be mapped) cannot be
// read twice, or not cheaply, and is held whole, validated, and filtered in
// chunks from memory.
#pragma once

#include "clean_chunk_filter.h"
#include "clean_output.h"

#include <cstddef>
#include <memory>
#include <string_view>

namespace quintara::clean {

// The size of a mapping window and of the chunks handed to the filter. Reads
// into a reused buffer cost a copy out of the page cache, and a buffer for a
// whole file costs its page faults; both were slower than mapped windows in
// the whole-process benchmark (see the README). Windows of 16 MiB hold the
// benchmark's 10 MB files in one mapping, which was faster than windows of
// 4 MiB (fewer mappings to drop once the threads run), and keep memory far
// below its goal.
constexpr std::size_t DEFAULT_CHUNK_BYTES = std::size_t{16} << 20;
// A chunk must have room for a sequence that a read cut and one byte more.
constexpr std::size_t MIN_CHUNK_BYTES = 4;
constexpr std::size_t MAX_CHUNK_BYTES = std::size_t{1} << 30;

struct CleanOptions {
    int min_repeats = 2;
    std::size_t chunk_bytes = DEFAULT_CHUNK_BYTES;
    // Threads that filter each chunk, in as many parts.
    unsigned threads = ChunkFilter::default_threads();
};

enum class InputStatus {
    written,
    unreadable,   // a read or a mapping failed; error_number says why
    invalid_utf8, // offset is where the first bad sequence starts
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

    // Filters all that `fd` delivers from its current position on. For a
    // regular file that is as many bytes as it holds when this starts; its
    // position is left after them.
    InputResult clean(int fd);

private:
    InputResult clean_mapped_file(int fd, long long start, long long end);
    InputResult clean_stream(int fd);
    // Filters valid text that may be longer than a chunk, cutting it.
    bool filter_held_text(std::string_view text);
    // Filters one chunk of valid text and writes its result.
    bool filter_chunk(std::string_view chunk);

    CleanOptions options_;
    OutputWriter& out_;
    ChunkFilter filter_;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
};

} // namespace quintara::clean
