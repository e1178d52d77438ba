// The two passes over a mapped regular file and the one read of a stream;
// see clean_input.h for the plan and its memory bound.
#include "clean_input.h"

#include "clean_chunk_cut.h"
#include "clean_spool.h"
#include "clean_utf8_check.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace quintara::clean {

namespace {

// A read-only mapping of bytes [offset, offset + length) of a file; the
// offset need not fall on a page.
class MappedWindow {
public:
    MappedWindow(int fd, off_t offset, std::size_t length)
    {
        static const auto page = static_cast<off_t>(::sysconf(_SC_PAGESIZE));
        const off_t base = offset - offset % page;
        skip_ = static_cast<std::size_t>(offset - base);
        length_ = skip_ + length;
        void* map = ::mmap(nullptr, length_, PROT_READ, MAP_PRIVATE, fd, base);
        if (map == MAP_FAILED) {
            error_ = errno;
            return;
        }
        map_ = static_cast<char*>(map);
    }
    ~MappedWindow()
    {
        if (map_ != nullptr)
            ::munmap(map_, length_);
    }
    MappedWindow(const MappedWindow&) = delete;
    MappedWindow& operator=(const MappedWindow&) = delete;

    // 0 when the mapping exists, else why it does not.
    int error() const { return error_; }
    std::string_view bytes() const { return {map_ + skip_, length_ - skip_}; }

private:
    char* map_ = nullptr;
    std::size_t skip_ = 0;
    std::size_t length_ = 0;
    int error_ = 0;
};

// Whether `fd` now holds fewer than `end` bytes.
bool became_shorter(int fd, long long end)
{
    struct stat status;
    return ::fstat(fd, &status) == 0 && status.st_size < end;
}

// Closes the descriptors of an array (those not -1) when it goes out of
// scope.
template <std::size_t N> class ClosedOnExit {
public:
    explicit ClosedOnExit(const std::array<int, N>& fds)
        : fds_(fds)
    {
    }
    ~ClosedOnExit()
    {
        for (const int fd : fds_) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    ClosedOnExit(const ClosedOnExit&) = delete;
    ClosedOnExit& operator=(const ClosedOnExit&) = delete;

private:
    const std::array<int, N>& fds_;
};

// Drops what the threads have not begun of the chunks started, and waits for
// the rest, when it goes out of scope.
class DiscardOnExit {
public:
    explicit DiscardOnExit(ChunkFilter& filter)
        : filter_(filter)
    {
    }
    ~DiscardOnExit() { filter_.discard(); }
    DiscardOnExit(const DiscardOnExit&) = delete;
    DiscardOnExit& operator=(const DiscardOnExit&) = delete;

private:
    ChunkFilter& filter_;
};

// Whether a read failed with `error` only because a non-blocking input
// (one that a program before this one left so) has nothing yet.
bool is_waiting(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK;
}

// Waits until `fd` has something to read or has ended; false, with errno
// set, when that cannot be waited for.
bool wait_for_input(int fd)
{
    pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
    return ::poll(&ready, 1, -1) >= 0 || errno == EINTR;
}

CleanOptions with_chunk_in_range(CleanOptions options)
{
    options.chunk_bytes = std::clamp(options.chunk_bytes, MIN_CHUNK_BYTES, MAX_CHUNK_BYTES);
    return options;
}

} // namespace

InputCleaner::InputCleaner(const CleanOptions& options, OutputWriter& out)
    : options_(with_chunk_in_range(options))
    , out_(&out)
    // Parts of at least a 128th of a chunk (32 KiB by default), so that the
    // tests' small chunks are shared too.
    , filter_(options_.min_repeats, options_.chunk_bytes / 128,
              options_.threads != 0 ? options_.threads : ChunkFilter::default_threads())
{
}

InputResult InputCleaner::write_started(int file, long long file_end, std::size_t input_bytes)
{
    // The pieces are spans of the chunk: they are written before the chunk's
    // window is unmapped or its buffer reused. A mapped file cut short
    // reads as zeros past its new end, and a write from a page past it
    // fails: its size is checked before the spans are written and after.
    // Each part's pieces are written as soon as it is done, while the
    // threads filter the parts after it.
    if (file >= 0 && became_shorter(file, file_end)) {
        filter_.discard();
        return {InputStatus::shrunk, 0, 0};
    }
    bool written = true;
    while (const std::vector<std::string_view>* pieces = filter_.next_list()) {
        for (const std::string_view piece : *pieces) {
            if (!(written = out_->add(piece)))
                break;
        }
        if (!(written = written && out_->flush()))
            break;
    }
    if (!written)
        filter_.discard();
    if (file >= 0 && became_shorter(file, file_end))
        return {InputStatus::shrunk, 0, 0};
    if (!written)
        return {InputStatus::output_failed, out_->error(), 0};
    if (progress_ != nullptr)
        progress_->advance(input_bytes);
    return {};
}

InputResult InputCleaner::clean(int fd)
{
    struct stat status;
    if (::fstat(fd, &status) != 0)
        return {InputStatus::unreadable, errno, 0};
    if (S_ISREG(status.st_mode)) {
        const off_t start = ::lseek(fd, 0, SEEK_CUR);
        // A file whose size says nothing (as in /proc) is read as a stream.
        if (start >= 0 && start < status.st_size)
            return clean_mapped_file(fd, start, status.st_size);
    }
    return clean_stream(fd);
}

InputResult InputCleaner::clean_mapped_file(int fd, long long start, long long end)
{
    const auto window_at = [&](long long position, std::size_t window) {
        return static_cast<std::size_t>(std::min<long long>(end - position, window));
    };

    // A file that fits in one window is mapped once and validated and
    // filtered in it (ChunkFilter::start_whole): every mapping costs its
    // page faults, each pass over the window reads it from memory again
    // (clean_bench's Latin text shows it), and unmapping costs more
    // once the filter's threads have run (each processor that ran one must
    // drop the mapping too). clean_bench with a --window-bytes=N below its
    // files' size shows it on transcript-like Korean.
    if (end - start <= static_cast<long long>(options_.chunk_bytes)) {
        const MappedWindow map(fd, start, window_at(start, options_.chunk_bytes));
        if (map.error() != 0)
            return clean_stream(fd);
        if (became_shorter(fd, end))
            return {InputStatus::shrunk, 0, 0};
        // Nothing is written until all of it is known to be valid.
        const std::string_view text = map.bytes();
        const DiscardOnExit discard_on_exit{filter_};
        filter_.start_whole(text);
        if (const auto bad = filter_.first_invalid_utf8_of_started())
            return {InputStatus::invalid_utf8, 0, *bad};
        const InputResult result = write_started(fd, end, text.size());
        if (result.status == InputStatus::written)
            ::lseek(fd, static_cast<off_t>(end), SEEK_SET);
        return result;
    }

    // First pass: validate. A window that ends inside a sequence leaves its
    // last bytes (three at most) to the next.
    for (long long position = start; position < end;) {
        const MappedWindow map(fd, position, window_at(position, options_.chunk_bytes));
        if (map.error() != 0) {
            // Not every file can be mapped; read it as a stream instead.
            if (position == start)
                return clean_stream(fd);
            return {InputStatus::unreadable, map.error(), 0};
        }
        if (became_shorter(fd, end))
            return {InputStatus::shrunk, 0, 0};
        const std::string_view window = map.bytes();
        const bool at_end = position + static_cast<long long>(window.size()) == end;
        const std::string_view checked =
            window.substr(0, at_end ? window.size() : completable_prefix_length(window));
        if (const auto bad = filter_.first_invalid_utf8(checked))
            return {InputStatus::invalid_utf8, 0,
                    static_cast<std::size_t>(position - start) + *bad};
        position += static_cast<long long>(checked.size());
    }
    const InputResult result = filter_mapped_file(fd, start, end);
    // The mapping read nothing through the descriptor: move its position on
    // as a read would have, for whoever shares it.
    if (result.status == InputStatus::written)
        ::lseek(fd, static_cast<off_t>(end), SEEK_SET);
    return result;
}

InputResult InputCleaner::filter_mapped_file(int fd, long long start, long long end)
{
    // Each window is filtered up to its last cut point, and the next starts
    // there. A window without a cut point is mapped again, twice as long.
    // A window is started on the threads before the one before it is
    // written, so that the threads filter while the caller writes: two
    // windows are mapped at once at most (ChunkFilter::MAX_STARTED).
    struct StartedWindow {
        std::unique_ptr<MappedWindow> map;
        std::size_t input_bytes; // of the window that was started
    };
    std::deque<StartedWindow> started;
    // Declared after the windows, so that it runs first: no thread reads a
    // window once it is unmapped, whatever way this returns.
    const DiscardOnExit discard_on_exit{filter_};
    std::size_t window_bytes = options_.chunk_bytes;
    std::size_t searched = 0;
    for (long long position = start; position < end;) {
        if (started.size() == ChunkFilter::MAX_STARTED) {
            if (const InputResult result = write_started(fd, end, started.front().input_bytes);
                result.status != InputStatus::written)
                return result;
            started.pop_front();
        }
        auto map = std::make_unique<MappedWindow>(
            fd, position,
            static_cast<std::size_t>(std::min<long long>(end - position, window_bytes)));
        if (map->error() != 0)
            return {InputStatus::unreadable, map->error(), 0};
        // Checked before the window is touched: a page wholly past a new end
        // would raise SIGBUS.
        if (became_shorter(fd, end))
            return {InputStatus::shrunk, 0, 0};
        const std::string_view window = map->bytes();
        const bool at_end = position + static_cast<long long>(window.size()) == end;
        const std::size_t cut = at_end ? window.size() : last_cut(window, searched);
        if (cut == 0) {
            searched = known_uncut_after(window.size());
            window_bytes *= 2;
            continue;
        }
        filter_.start(window.substr(0, cut));
        started.push_back({.map = std::move(map), .input_bytes = cut});
        position += static_cast<long long>(cut);
        window_bytes = options_.chunk_bytes;
        searched = 0;
    }
    for (; !started.empty(); started.pop_front()) {
        if (const InputResult result = write_started(fd, end, started.front().input_bytes);
            result.status != InputStatus::written)
            return result;
    }
    return {};
}

InputResult InputCleaner::fill_buffer(int fd, std::size_t& filled, bool& at_end)
{
    at_end = false;
    while (filled < capacity_) {
        const ssize_t got = ::read(fd, buffer_.get() + filled, capacity_ - filled);
        if (got < 0) {
            if (errno == EINTR || (is_waiting(errno) && wait_for_input(fd)))
                continue;
            return {InputStatus::unreadable, errno, 0};
        }
        if (got == 0) {
            at_end = true;
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    return {};
}

InputResult InputCleaner::clean_stream(int fd)
{
    if (capacity_ < options_.chunk_bytes) {
        // Not std::vector: its resize would write every byte once first.
        buffer_.reset(new char[options_.chunk_bytes]);
        capacity_ = options_.chunk_bytes;
    }
    std::size_t filled = 0;
    bool at_end = false;
    if (const InputResult read = fill_buffer(fd, filled, at_end);
        read.status != InputStatus::written)
        return read;
    if (!at_end)
        return spool_stream(fd, filled);
    // A stream that fits in the buffer is validated and filtered from there,
    // as a file that fits in a window is.
    const std::string_view text(buffer_.get(), filled);
    const DiscardOnExit discard_on_exit{filter_};
    filter_.start_whole(text);
    if (const auto bad = filter_.first_invalid_utf8_of_started())
        return {InputStatus::invalid_utf8, 0, *bad};
    return write_started(-1, 0, text.size());
}

InputResult InputCleaner::spool_stream(int fd, std::size_t filled)
{
    // Several spool files, so that the threads' writes do not wait for each
    // other on one file's lock (the memory benchmark's pipe shows it).
    constexpr std::size_t SPOOLS = 8;
    std::array<int, SPOOLS> spools{};
    spools.fill(-1);
    const ClosedOnExit close_on_exit{spools};
    const std::string directory = spool_directory();
    for (int& spool : spools) {
        if ((spool = open_spool(directory)) < 0)
            return {InputStatus::spool_failed, errno, 0};
    }
    // Where each part's result lies in the spool, in order; parts that
    // follow each other there share one.
    std::vector<ChunkFilter::Written> results;
#ifdef __linux__
    // A larger pipe lets each read take more at once (the memory benchmark's
    // pipe shows it); the system may refuse.
    struct stat input;
    if (::fstat(fd, &input) == 0 && S_ISFIFO(input.st_mode))
        ::fcntl(fd, F_SETPIPE_SZ, 1 << 20);
#endif

    // Each buffer's worth is cut after its last cut point, validated and
    // filtered on the threads while the next is read into the other buffer.
    // Each part's result is written to the spool at the part's own offset in
    // the stream by the thread that filtered it; what follows the cut starts
    // the next buffer. Nothing reaches the output until all of the stream is
    // known to be valid, and then the results are copied there from the
    // spool, in order.
    struct InHand {
        std::size_t offset; // in the stream
        std::size_t bytes;
    };
    std::optional<InHand> in_hand;
    // The buffers are members, which outlive this: no thread reads one once
    // this returns, whatever way it does.
    const DiscardOnExit discard_on_exit{filter_};
    const auto finish_in_hand = [&]() -> InputResult {
        if (const auto bad = filter_.first_invalid_utf8_of_started())
            return {InputStatus::invalid_utf8, 0, in_hand->offset + *bad};
        while (const std::optional<ChunkFilter::Written> written = filter_.next_written()) {
            if (written->error != 0) {
                filter_.discard();
                return {InputStatus::spool_failed, written->error, 0};
            }
            if (!results.empty() && results.back().file == written->file &&
                results.back().offset + results.back().bytes == written->offset)
                results.back().bytes += written->bytes;
            else if (written->bytes > 0)
                results.push_back(*written);
        }
        if (progress_ != nullptr)
            progress_->advance(in_hand->bytes);
        in_hand.reset();
        return {};
    };

    std::size_t offset = 0; // of the buffer's first byte in the stream
    std::size_t searched = 0;
    bool at_end = false;
    for (;;) {
        const std::string_view bytes(buffer_.get(), filled);
        const std::size_t cut = at_end ? filled : last_cut(bytes, searched);
        if (cut == 0) {
            // No cut point in the whole buffer: it grows to twice its size.
            searched = known_uncut_after(filled);
            std::unique_ptr<char[]> larger(new char[2 * capacity_]);
            std::memcpy(larger.get(), buffer_.get(), filled);
            buffer_ = std::move(larger);
            capacity_ *= 2;
            if (const InputResult read = fill_buffer(fd, filled, at_end);
                read.status != InputStatus::written)
                return read;
            continue;
        }
        searched = 0;
        filter_.start_unchecked_to(bytes.substr(0, cut), spools, static_cast<long long>(offset));
        if (in_hand) {
            if (const InputResult result = finish_in_hand(); result.status != InputStatus::written)
                return result;
        }
        in_hand = InHand{.offset = offset, .bytes = cut};
        if (at_end)
            break;
        // The other buffer is free now that its chunk is spooled. It takes
        // what follows the cut and a window more; one grown for a long
        // stretch shrinks back, so that two long buffers are never kept.
        const std::size_t wanted = filled - cut + options_.chunk_bytes;
        if (other_capacity_ < wanted || other_capacity_ > 2 * wanted) {
            other_.reset();
            other_.reset(new char[wanted]);
            other_capacity_ = wanted;
        }
        std::memcpy(other_.get(), buffer_.get() + cut, filled - cut);
        std::swap(buffer_, other_);
        std::swap(capacity_, other_capacity_);
        offset += cut;
        filled -= cut;
        if (const InputResult read = fill_buffer(fd, filled, at_end);
            read.status != InputStatus::written)
            return read;
        if (at_end && filled == 0)
            break;
    }
    if (const InputResult result = finish_in_hand(); result.status != InputStatus::written)
        return result;
    for (const ChunkFilter::Written& result : results) {
        if (!out_->write_file(spools[result.file], result.offset, result.bytes))
            return {InputStatus::output_failed, out_->error(), 0};
    }
    return {};
}

} // namespace quintara::clean
