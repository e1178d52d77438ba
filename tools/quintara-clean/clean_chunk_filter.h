// quintara-clean's filtering of one chunk on several threads. The chunk is cut
// into parts right after cut points (clean_chunk_cut.h), which filter one by
// one to the same bytes as the whole chunk; the parts are filtered at once,
// by the calling thread and a small pool of workers, and their pieces are
// handed back in order. The same pool validates the input as UTF-8 before
// anything is filtered.
//
// The filter takes most of the tool's time on Hangul text, which is why it
// is shared out (clean_bench shows the filter's share on transcript-like
// Korean). The filter keeps no state, so the parts need no coordination;
// each worker has its own pieces.
#pragma once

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
    // A chunk is cut into one part per thread, parts of at least
    // `part_bytes` (at least 1), on at most `threads` threads (at least 1)
    // counting the caller's. With one thread there is no pool: everything
    // runs on the caller's.
    ChunkFilter(int min_repeats, std::size_t part_bytes, unsigned threads);
    ~ChunkFilter();
    ChunkFilter(const ChunkFilter&) = delete;
    ChunkFilter& operator=(const ChunkFilter&) = delete;

    // Filters `chunk`, valid UTF-8. Its result is the concatenation of the
    // pieces (spans of `chunk`) of each part's list in turn; the lists stay
    // valid until the next call. They are handed back as the parts left
    // them: gathering the tens of thousands of pieces of 10 MB of a
    // transcript into one list would cost the growing list's page faults and
    // copies (clean_bench's transcript-like Korean shows it).
    std::span<const std::vector<std::string_view>> filter(std::string_view chunk);

    // Whether `bytes` is valid UTF-8 (clean_utf8_check.h); when it is not,
    // the offset of its first bad sequence. Text that filter() would share
    // out is checked in parts on the threads as well, cut right after ASCII
    // bytes, which no sequence holds: the parts are all valid exactly when
    // the whole is.
    std::optional<std::size_t> first_invalid_utf8(std::string_view bytes);

    // The threads to use: the processors this process may use (its affinity
    // mask and CPU quota, clean_cpu_count.h), at most 8.
    static unsigned default_threads();

private:
    enum class Job { filter, validate };

    // Whether `chunk` holds enough Hangul to be shared out.
    bool worth_sharing(std::string_view chunk) const;
    // Cuts `text` into at most `most_parts` parts of about the same size,
    // each ending where part_end(rest, part_bytes) says.
    template <typename PartEnd>
    void cut(std::string_view text, std::size_t most_parts, PartEnd part_end);
    void cut_parts(std::string_view chunk);
    void cut_validation_parts(std::string_view bytes);
    // Runs `job` on the parts on the threads and waits for all of them.
    void run_batch(Job job);
    // Takes parts until none is left, and validates or filters each as the
    // batch's job says; called with `lock` held.
    void take_parts(std::unique_lock<std::mutex>& lock);
    void work();

    int min_repeats_;
    std::size_t part_bytes_;
    unsigned threads_;
    std::vector<std::thread> workers_;

    Job job_ = Job::filter;
    std::vector<std::string_view> parts_;
    std::vector<std::vector<std::string_view>> results_;
    std::vector<char> valid_;

    // Guards what follows. The caller changes the parts and results only
    // between batches, while batch_parts_ is 0, so that a worker that wakes
    // late takes nothing; a worker reads part i and writes result i after it
    // took i under the lock.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    std::size_t batch_ = 0;       // counts the batches handed out
    std::size_t batch_parts_ = 0; // parts in the batch being filtered
    std::size_t next_part_ = 0;
    std::size_t parts_left_ = 0;
    bool stopping_ = false;
};

} // namespace quintara::clean
