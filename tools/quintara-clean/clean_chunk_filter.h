// quintara-clean's filtering of chunks on several threads. A chunk is cut
// into parts right after cut points (clean_chunk_cut.h), which filter one by
// one to the same bytes as the whole chunk; the parts are filtered by a small
// pool of workers and by the calling thread, and their pieces are handed back
// in order, part by part, as they are done. Up to two chunks are in hand at
// once, so that the parts of the next chunk are filtered while the caller
// writes the pieces of the one before. The same pool validates the input as
// UTF-8 before anything is filtered.
//
// The filter takes most of the tool's time on Hangul text, which is why it
// is shared out (clean_bench shows the filter's share on transcript-like
// Korean). The filter keeps no state, so the parts need no coordination;
// each part has its own list of pieces.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

namespace quintara::clean {

class ChunkFilter {
public:
    // The most chunks started and not yet taken back whole.
    static constexpr std::size_t MAX_STARTED = 2;

    // A chunk is cut into parts of at least `part_bytes` (at least 1), on at
    // most `threads` threads counting the caller's; 0: default_threads(),
    // worked out when a chunk is first worth sharing, so that text that
    // never is (Latin) does not pay for reading the process's CPU limits.
    // With one thread there is no pool: everything runs on the caller's,
    // when the caller asks for the pieces.
    ChunkFilter(int min_repeats, std::size_t part_bytes, unsigned threads);
    // Waits for the parts being filtered (see discard()) and for the
    // workers to end.
    ~ChunkFilter();
    ChunkFilter(const ChunkFilter&) = delete;
    ChunkFilter& operator=(const ChunkFilter&) = delete;

    // Starts filtering `chunk`, valid UTF-8, which must stay mapped until its
    // last list is taken or discard() returns. At most MAX_STARTED chunks
    // are started and not yet taken back.
    void start(std::string_view chunk);

    // Starts validating and filtering `chunk`, which may not be valid UTF-8,
    // as start() does: each part is validated and, when it is valid, filtered
    // by the same thread while its bytes are in that processor's cache, in
    // place of a pass that validates the whole chunk before anything is
    // filtered. (On one thread the chunk is cut into parts for that as well.)
    // The parts are all valid exactly when the whole is, wherever the cuts
    // fall. first_invalid_utf8_of_started() must be asked before its lists.
    void start_unchecked(std::string_view chunk);

    // Starts validating and filtering `chunk` as start_unchecked() does, but
    // the thread that filters part i writes its result to the file
    // files[i % files.size()] at `offset` plus the part's own offset in the
    // chunk: a result is never longer than its part, so no two overlap, and
    // the threads share the copying as they share the filtering. A file
    // takes one write at a time, which is why there are several. Its parts
    // are taken back with next_written() in place of next_list(). `files`
    // must stay valid as the chunk does.
    void start_unchecked_to(std::string_view chunk, std::span<const int> files, long long offset);

    // Where one part's result was written, or why it was not.
    struct Written {
        std::size_t file = 0; // the index in the files given
        long long offset = 0;
        long long bytes = 0;
        int error = 0; // errno of the failed write; 0 when written
    };

    // For the oldest chunk, started with start_unchecked_to() and known to
    // be valid: where its next part's result lies, in order, waiting for it
    // as next_list() does; nothing once all are taken, which ends the chunk.
    std::optional<Written> next_written();

    // Starts validating and filtering `chunk`, which may not be valid UTF-8,
    // when no other chunk is started: as start_unchecked() does, or when
    // the chunk is shared out, as start_validation() then start() do, so
    // that its first lists can be taken as soon as they are done. It counts
    // as one chunk started: first_invalid_utf8_of_started() must be asked
    // before its lists.
    void start_whole(std::string_view chunk);

    // Starts validating `bytes` as UTF-8, which must stay mapped until the
    // answer is taken or discard() returns; it counts as a chunk started.
    // Hangul text is checked in parts on the threads, as
    // first_invalid_utf8() says.
    void start_validation(std::string_view bytes);

    // For the oldest chunk, started with start_validation() or
    // start_unchecked(): waits until all of it is validated (filtering and
    // validating parts meanwhile); when it is not valid UTF-8, the offset of
    // its first bad sequence. A chunk of start_validation() is then taken
    // back; one of start_unchecked() has lists only when it is valid, and is
    // to be discard()ed when it is not.
    std::optional<std::size_t> first_invalid_utf8_of_started();

    // The next list of pieces (spans of its chunk) of the oldest chunk
    // started, in order, waiting for it (and filtering parts meanwhile); the
    // chunk's result is the concatenation of its lists. Null once the
    // chunk's lists are all taken, which ends that chunk. A list stays valid
    // until the next call.
    const std::vector<std::string_view>* next_list();

    // Drops the parts not yet begun of every chunk started and waits for the
    // others, so that the chunks may be unmapped.
    void discard();

    // Whether `bytes` is valid UTF-8 (clean_utf8_check.h); when it is not,
    // the offset of its first bad sequence. Text that start() would share
    // out is checked in parts on the threads as well, cut right after ASCII
    // bytes, which no sequence holds: the parts are all valid exactly when
    // the whole is. Needs no chunk started.
    std::optional<std::size_t> first_invalid_utf8(std::string_view bytes);

    // The threads to use: the processors this process may use (its affinity
    // mask and CPU quota, clean_cpu_count.h), at most 8.
    static unsigned default_threads();

private:
    enum class Job { filter, validate };

    // One chunk in hand: its parts, what each gave, and how far they got.
    struct Batch {
        Job job = Job::filter;
        bool checks = false; // each part is validated before it is filtered
        std::string_view whole;
        std::vector<std::string_view> parts;
        std::vector<std::vector<std::string_view>> results;
        std::vector<char> valid;
        std::vector<char> done;
        std::size_t to_run = 0;   // parts that will run; fewer once discarded
        std::size_t taken = 0;    // parts handed to a thread so far
        std::size_t finished = 0; // parts run to the end
        std::size_t checked = 0;  // parts validated, when the batch checks
        bool invalid = false;     // whether a part was not valid UTF-8
        std::size_t handed_back = 0;
        std::span<const int> sinks; // the files the parts' results go to, if any
        long long sink_offset = 0;
        std::vector<Written> written;
    };

    // Whether `chunk` holds enough Hangul to be shared out.
    bool worth_sharing(std::string_view chunk);
    // The threads to share among, counting the caller's: threads_, worked
    // out first when it is 0.
    unsigned thread_count();
    // Cuts `text` into at most `most_parts` parts of about the same size,
    // each ending where part_end(rest, part_bytes) says.
    template <typename PartEnd>
    void cut(std::string_view text, std::size_t most_parts, PartEnd part_end,
             std::vector<std::string_view>& parts) const;
    // Takes the next slot for a batch of `job` over `parts`, already cut.
    Batch& begin_batch(Job job);
    // Cuts `chunk` into the parts of a filter batch.
    void cut_filter_parts(std::string_view chunk, Batch& batch, bool shared) const;
    // Hands out the batch's parts, starting the workers if `shared`.
    void hand_out(Batch& batch, bool shared);
    // Runs parts, oldest first, until `ready()`; called with `lock` held.
    template <typename Ready> void wait_helping(std::unique_lock<std::mutex>& lock, Ready ready);
    // The batch with a part not yet taken, oldest first; null when none.
    Batch* batch_with_work();
    // Waits for part `i` of the oldest batch (filtering parts meanwhile) and
    // hands it back; false once all are handed back, which ends the batch.
    bool next_part(std::size_t& i);
    // Takes part `i` of `batch` and runs it; called with `lock` held,
    // returns with it held.
    void run_part(Batch& batch, std::size_t i, std::unique_lock<std::mutex>& lock);
    void work();
    void start_workers();

    int min_repeats_;
    std::size_t part_bytes_;
    unsigned threads_; // 0 until thread_count() works it out
    std::vector<std::thread> workers_;

    // The batches in hand, a ring of MAX_STARTED slots from first_.
    std::array<Batch, MAX_STARTED> batches_;
    std::size_t first_ = 0;
    std::size_t started_ = 0;

    // Guards the batches' counters and done flags and what follows. A slot's
    // parts, results and job change only while no part of it is taken and
    // unfinished; a thread reads part i and writes result i after it took i
    // under the lock.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    bool stopping_ = false;
};

} // namespace quintara::clean
