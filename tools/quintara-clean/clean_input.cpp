// The two passes over a mapped regular file and the one read of a stream;
// see clean_input.h for the plan and its memory bound.
#include "clean_input.h"

#include "clean_chunk_cut.h"
#include "clean_utf8_check.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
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

CleanOptions with_chunk_in_range(CleanOptions options)
{
    options.chunk_bytes = std::clamp(options.chunk_bytes, MIN_CHUNK_BYTES, MAX_CHUNK_BYTES);
    return options;
}

} // namespace

InputCleaner::InputCleaner(const CleanOptions& options, OutputWriter& out)
    : options_(with_chunk_in_range(options))
    , out_(out)
    // Parts of at least a 128th of a chunk (32 KiB by default), so that the
    // tests' small chunks are shared too.
    , filter_(options_.min_repeats, options_.chunk_bytes / 128, options_.threads)
{
}

bool InputCleaner::filter_chunk(std::string_view chunk)
{
    // The pieces are spans of the chunk: they are written before the chunk's
    // window is unmapped or its buffer reused.
    for (const std::vector<std::string_view>& pieces : filter_.filter(chunk)) {
        for (const std::string_view piece : pieces) {
            if (!out_.add(piece))
                return false;
        }
    }
    return out_.flush();
}

bool InputCleaner::filter_held_text(std::string_view text)
{
    while (!text.empty()) {
        const std::size_t end = chunk_end(text, options_.chunk_bytes);
        if (!filter_chunk(text.substr(0, end)))
            return false;
        text.remove_prefix(end);
    }
    return true;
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

    // A file that fits in one window is mapped once and gone through twice
    // in it: every mapping costs its page faults, and unmapping costs more
    // once the filter's threads have run (each processor that ran one must
    // drop the mapping too). On 10 MB of transcript-like Korean the process
    // took 12.2 to 12.6 ms so, and 14.4 to 14.9 ms in windows of 4 MiB
    // mapped once for each pass, in alternating runs here.
    if (end - start <= static_cast<long long>(options_.chunk_bytes)) {
        const MappedWindow map(fd, start, window_at(start, options_.chunk_bytes));
        if (map.error() != 0)
            return clean_stream(fd);
        const std::string_view text = map.bytes();
        if (const auto bad = filter_.first_invalid_utf8(text))
            return {InputStatus::invalid_utf8, 0, *bad};
        if (!filter_chunk(text))
            return {InputStatus::output_failed, out_.error(), 0};
        ::lseek(fd, static_cast<off_t>(end), SEEK_SET);
        return {};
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
        const std::string_view window = map.bytes();
        const bool at_end = position + static_cast<long long>(window.size()) == end;
        const std::string_view checked =
            window.substr(0, at_end ? window.size() : completable_prefix_length(window));
        if (const auto bad = filter_.first_invalid_utf8(checked))
            return {InputStatus::invalid_utf8, 0,
                    static_cast<std::size_t>(position - start) + *bad};
        position += static_cast<long long>(checked.size());
    }

    // Second pass: filter each window up to its last cut point, and start
    // the next window there. A window without a cut point is mapped again,
    // twice as long.
    std::size_t window_bytes = options_.chunk_bytes;
    std::size_t searched = 0;
    for (long long position = start; position < end;) {
        const MappedWindow map(fd, position, window_at(position, window_bytes));
        if (map.error() != 0)
            return {InputStatus::unreadable, map.error(), 0};
        const std::string_view window = map.bytes();
        const bool at_end = position + static_cast<long long>(window.size()) == end;
        const std::size_t cut = at_end ? window.size() : last_cut(window, searched);
        if (cut == 0) {
            searched = known_uncut_after(window.size());
            window_bytes *= 2;
            continue;
        }
        if (!filter_chunk(window.substr(0, cut)))
            return {InputStatus::output_failed, out_.error(), 0};
        position += static_cast<long long>(cut);
        window_bytes = options_.chunk_bytes;
        searched = 0;
    }
    // The mapping read nothing through the descriptor: move its position on
    // as a read would have, for whoever shares it.
    ::lseek(fd, static_cast<off_t>(end), SEEK_SET);
    return {};
}

InputResult InputCleaner::clean_stream(int fd)
{
    std::size_t filled = 0;
    for (;;) {
        if (filled == capacity_) {
            // Not std::vector: its resize would write every byte once first.
            const std::size_t capacity = std::max(capacity_ * 2, options_.chunk_bytes);
            std::unique_ptr<char[]> bigger(new char[capacity]);
            if (filled > 0)
                std::memcpy(bigger.get(), buffer_.get(), filled);
            buffer_ = std::move(bigger);
            capacity_ = capacity;
        }
        const ssize_t got = ::read(fd, buffer_.get() + filled, capacity_ - filled);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return {InputStatus::unreadable, errno, 0};
        }
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    const std::string_view text(buffer_.get(), filled);
    if (const auto bad = filter_.first_invalid_utf8(text))
        return {InputStatus::invalid_utf8, 0, *bad};
    if (!filter_held_text(text))
        return {InputStatus::output_failed, out_.error(), 0};
    return {};
}

} // namespace quintara::clean
