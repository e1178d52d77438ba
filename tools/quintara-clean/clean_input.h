// One input of quintara-clean, from its descriptor to its output: standard
// output, or the temporary file of an in-place edit (clean_in_place.h).
//
// A regular file is mapped in windows and gone through twice: the first time
// it is validated as UTF-8 window by window, a sequence that straddles two
// windows being checked with the second, and nothing is written; the second
// time each window is cut after its last cut point (clean_chunk_cut.h),
// filtered (in parts on several threads when it holds Hangul,
// clean_chunk_filter.h), and its result written before the window is
// unmapped, while the threads filter the next window. So an invalid file
// writes nothing, and memory stays at about two windows plus the longest
// stretch of Hangul and whitespace (a window grows to hold one), whatever the
// file's size. Mapped file pages count as resident memory, which is why the
// windows are unmapped as they are done with. A file that fits in one window
// is mapped once and validated and filtered in that one mapping: shared out
// on the threads, it is validated whole first; filtered on one thread, each
// part is validated and then filtered while it is in cache. Nothing is
// written until all of it is known to be valid.
//
// Before the spans of a window are written and after, the file's size is
// checked: a file cut short under the tool reads as zeros past its new end
// in its last page, and makes a write from a page past it fail (EFAULT), so
// either would otherwise pass for success or for a failed output. A file cut
// short is reported as such, never as written. (A page wholly past the new
// end raises SIGBUS when it is read; quintara_clean.cpp reports that too.)
//
// Anything else (a pipe, a terminal, a file that cannot be mapped) is read
// into a window's buffer; one left non-blocking is waited on when it has
// nothing yet, as a blocking one would be. What fits in it is validated and
// filtered from memory, as a file that fits in a window is. A longer input
// is read into two buffers in turn: each buffer's worth is cut after its
// last cut point, validated and filtered on the threads while the next is
// read into the other buffer (what follows the cut starts it; a buffer
// without a cut point grows), and its filtered text is spooled
// (clean_spool.h). Once all of the input is known to be valid the spool is
// copied to the output. So memory stays at about two windows for a stream
// of any size, and an invalid stream writes nothing.
#pragma once

#include "clean_chunk_filter.h"
#include "clean_output.h"
#include "clean_progress.h"

#include <cstddef>
#include <memory>
#include <string_view>

namespace quintara::clean {

// The size of a mapping window and of the chunks handed to the filter. Reads
// into a reused buffer cost a copy out of the page cache, and a buffer for a
// whole file costs its page faults besides; a mapping reads the page cache
// in place. Windows of 16 MiB hold a file of 10 MB in one mapping, with
// fewer mappings to drop once the threads have run (clean_bench with
// --window-bytes=N shows it), and keep memory at about a window however
// large the file (clean_memory_bench shows it).
constexpr std::size_t DEFAULT_CHUNK_BYTES = std::size_t{16} << 20;
// A chunk must have room for a sequence that a read cut and one byte more.
constexpr std::size_t MIN_CHUNK_BYTES = 4;
constexpr std::size_t MAX_CHUNK_BYTES = std::size_t{1} << 30;

struct CleanOptions {
    int min_repeats = 2;
    std::size_t chunk_bytes = DEFAULT_CHUNK_BYTES;
    // Threads that filter each chunk, in as many parts; 0: as many as the
    // processors this process may use (ChunkFilter::default_threads()),
    // worked out only when no count is given.
    unsigned threads = 0;
};

enum class InputStatus {
    written,
    unreadable,    // a read or a mapping failed; error_number says why
    invalid_utf8,  // offset is where the first bad sequence starts
    output_failed, // a write of the output failed; error_number says why
    shrunk,        // the file became shorter while it was read
    spool_failed   // the spool could not be made or written; error_number says why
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

    // Where the results go from now on (standard output, or the temporary
    // file of an in-place edit); a writer with nothing queued.
    void set_output(OutputWriter& out) { out_ = &out; }
    // Told of each chunk's input bytes once its result is written; none
    // when null.
    void set_progress(ProgressLine* progress) { progress_ = progress; }

private:
    InputResult clean_mapped_file(int fd, long long start, long long end);
    // Filters bytes [start, end) of `fd`, valid UTF-8, window by window.
    InputResult filter_mapped_file(int fd, long long start, long long end);
    InputResult clean_stream(int fd);
    // Filters a stream whose first `filled` bytes fill the buffer into the
    // spool, then copies the spool to the output.
    InputResult spool_stream(int fd, std::size_t filled);
    // Writes the result of the oldest chunk started, part by part as the
    // threads finish them. When the chunk lies in a mapping of `file`, which
    // must hold `file_end` bytes, a file that became shorter is reported
    // before the result is written or after. Once it is written, the
    // progress line counts the chunk's `input_bytes` as done.
    InputResult write_started(int file, long long file_end, std::size_t input_bytes);
    // Fills the buffer from `filled` on; `at_end` says whether the stream ended.
    InputResult fill_buffer(int fd, std::size_t& filled, bool& at_end);

    CleanOptions options_;
    OutputWriter* out_;
    ProgressLine* progress_ = nullptr;
    ChunkFilter filter_;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    // A stream's second buffer, read into while the threads filter the first.
    std::unique_ptr<char[]> other_;
    std::size_t other_capacity_ = 0;
};

} // namespace quintara::clean
