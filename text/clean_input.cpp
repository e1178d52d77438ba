// The two reads of a regular file and the one read of a stream; see
// clean_input.h for the plan and its memory bound.
#include "clean_input.h"

#include "clean_chunk_cut.h"
#include "clean_utf8_check.h"
#include "hangul_repeat_utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <utility>
#include <sys/types.h>
#include <unistd.h>

namespace clean {

namespace {

struct ReadResult {
    std::size_t got = 0;
    int error_number = 0; // 0: fewer bytes than asked for means the end
};

// Reads until `want` bytes have come or the input ends: with pread from
// `*position` when it is given, else with read.
ReadResult read_fully(int fd, char* to, std::size_t want, off_t* position)
{
    ReadResult result;
    while (result.got < want) {
        const ssize_t n = position != nullptr
                              ? ::pread(fd, to + result.got, want - result.got, *position)
                              : ::read(fd, to + result.got, want - result.got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            result.error_number = errno;
            break;
        }
        if (n == 0)
            break;
        result.got += static_cast<std::size_t>(n);
        if (position != nullptr)
            *position += n;
    }
    return result;
}

// Bytes at the end of a chunk's leftover that may belong to a code point cut
// short by the read; the leftover before them holds no cut point.
std::size_t known_uncut(std::size_t leftover)
{
    return leftover > 3 ? leftover - 3 : 0;
}

} // namespace

InputCleaner::InputCleaner(const CleanOptions& options, OutputWriter& out)
    : options_(options)
    , out_(out)
{
    options_.chunk_bytes = std::max(options_.chunk_bytes, MIN_CHUNK_BYTES);
}

void InputCleaner::reserve(std::size_t capacity, std::size_t keep)
{
    if (capacity <= capacity_)
        return;
    // Not std::vector: its resize would write every byte once before use.
    std::unique_ptr<char[]> bigger(new char[capacity]);
    if (keep > 0)
        std::memcpy(bigger.get(), buffer_.get(), keep);
    buffer_ = std::move(bigger);
    capacity_ = capacity;
}

bool InputCleaner::filter_chunk(std::string_view chunk)
{
    // The pieces may point into the filter's own buffer, which the next call
    // reuses, or into the chunk: both are written before either changes.
    pieces_.clear();
    hangul::collapse_korean_repeats_utf8(chunk, options_.min_repeats, pieces_);
    for (const std::string_view piece : pieces_) {
        if (!out_.add(piece))
            return false;
    }
    return out_.flush();
}

bool InputCleaner::filter_held_text(std::string_view text)
{
    std::size_t window = options_.chunk_bytes;
    std::size_t searched = 0;
    while (!text.empty()) {
        if (text.size() <= window)
            return filter_chunk(text);
        const std::size_t cut = last_cut(text.substr(0, window), searched);
        if (cut == 0) {
            // One stretch of Hangul and whitespace fills the window.
            searched = known_uncut(window);
            window *= 2;
            continue;
        }
        if (!filter_chunk(text.substr(0, cut)))
            return false;
        text.remove_prefix(cut);
        window = options_.chunk_bytes;
        searched = 0;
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
        if (start >= 0) {
            const auto [result, consumed] = clean_regular_file(fd, start);
            // Reads went by pread; leave the position after them, as a read
            // would, for whoever shares the descriptor.
            ::lseek(fd, start + static_cast<off_t>(consumed), SEEK_SET);
            return result;
        }
    }
    return clean_stream(fd);
}

std::pair<InputResult, std::size_t> InputCleaner::clean_regular_file(int fd, long long start)
{
    reserve(options_.chunk_bytes, 0);
    char* const buffer = buffer_.get();
    const std::size_t capacity = capacity_;

    // First read: validate, carrying at most three bytes of a sequence that
    // the end of the buffer cuts.
    off_t position = start;
    std::size_t carried = 0;
    for (;;) {
        const std::size_t want = capacity - carried;
        const ReadResult read = read_fully(fd, buffer + carried, want, &position);
        if (read.error_number != 0)
            return {{InputStatus::unreadable, read.error_number, 0}, 0};
        const std::size_t filled = carried + read.got;
        const bool at_end = read.got < want;
        const std::size_t end =
            at_end ? filled : completable_prefix_length(std::string_view(buffer, filled));
        const std::string_view checked(buffer, end);
        if (!is_valid_utf8(checked)) {
            const auto buffer_offset = static_cast<std::size_t>(position - start) - filled;
            return {{InputStatus::invalid_utf8, 0,
                     buffer_offset + first_invalid_utf8_offset(checked).value_or(end)},
                    0};
        }
        if (at_end) {
            if (position - start == static_cast<off_t>(filled)) {
                // All of the file is in the buffer: no second read.
                if (!filter_chunk(checked))
                    return {{InputStatus::output_failed, out_.error(), 0}, filled};
                return {{}, filled};
            }
            break;
        }
        carried = filled - end;
        std::memmove(buffer, buffer + end, carried);
    }
    const auto total = static_cast<std::size_t>(position - start);

    // Second read: filter up to the last cut point of each buffer, keep the
    // rest for the next, and grow the buffer when a stretch fills it. The
    // text is validated again as it is filtered, in case the file changed.
    position = start;
    std::size_t remaining = total;
    carried = 0;
    std::size_t searched = 0;
    for (;;) {
        const std::size_t want = std::min(capacity_ - carried, remaining);
        const ReadResult read = read_fully(fd, buffer_.get() + carried, want, &position);
        if (read.error_number != 0)
            return {{InputStatus::unreadable, read.error_number, 0}, total};
        if (read.got < want)
            return {{InputStatus::changed, 0, 0}, total};
        remaining -= read.got;
        const std::size_t filled = carried + read.got;
        const std::string_view text(buffer_.get(), filled);
        const std::size_t cut = remaining == 0 ? filled : last_cut(text, searched);
        if (cut == 0) {
            reserve(capacity_ * 2, filled);
            carried = filled;
            searched = known_uncut(filled);
            continue;
        }
        const std::string_view chunk = text.substr(0, cut);
        if (!is_valid_utf8(chunk))
            return {{InputStatus::changed, 0, 0}, total};
        if (!filter_chunk(chunk))
            return {{InputStatus::output_failed, out_.error(), 0}, total};
        if (remaining == 0)
            return {{}, total};
        carried = filled - cut;
        std::memmove(buffer_.get(), buffer_.get() + cut, carried);
        searched = known_uncut(carried);
    }
}

InputResult InputCleaner::clean_stream(int fd)
{
    reserve(options_.chunk_bytes, 0);
    std::size_t filled = 0;
    for (;;) {
        if (filled == capacity_)
            reserve(capacity_ * 2, filled);
        const std::size_t want = capacity_ - filled;
        const ReadResult read = read_fully(fd, buffer_.get() + filled, want, nullptr);
        if (read.error_number != 0)
            return {InputStatus::unreadable, read.error_number, 0};
        filled += read.got;
        if (read.got < want)
            break;
    }
    const std::string_view text(buffer_.get(), filled);
    if (!is_valid_utf8(text))
        return {InputStatus::invalid_utf8, 0, first_invalid_utf8_offset(text).value_or(filled)};
    if (!filter_held_text(text))
        return {InputStatus::output_failed, out_.error(), 0};
    return {};
}

} // namespace clean
