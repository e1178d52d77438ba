// Batched writev with its failure cases: a partial write advances through the
// iovecs and goes on, EINTR retries, EAGAIN waits until the descriptor takes
// more, anything else is the error that ends quintara-clean with its own
// status.
#include "clean_output.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <poll.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/sendfile.h>
#endif

namespace quintara::clean {

namespace {

// The most iovecs one writev takes: IOV_MAX where the system says, 1024 on
// Linux and macOS.
#ifdef IOV_MAX
constexpr std::size_t MAX_IOVECS = IOV_MAX < 1024 ? IOV_MAX : 1024;
#else
constexpr std::size_t MAX_IOVECS = 1024;
#endif

// After a write that failed with `error`: whether to try it again, which is
// so when a signal cut it short or, for a non-blocking output, once it can
// take more.
bool worth_retrying(int fd, int error)
{
    if (error == EINTR)
        return true;
    if (error != EAGAIN && error != EWOULDBLOCK)
        return false;
    pollfd ready{fd, POLLOUT, 0};
    return ::poll(&ready, 1, -1) >= 0 || errno == EINTR;
}

} // namespace

OutputWriter::OutputWriter(int fd)
    : fd_(fd)
{
    batch_.reserve(MAX_IOVECS);
}

bool OutputWriter::add(std::string_view bytes)
{
    if (error_ != 0)
        return false;
    if (bytes.empty())
        return true;
    if (!batch_.empty()) {
        iovec& last = batch_.back();
        if (static_cast<const char*>(last.iov_base) + last.iov_len == bytes.data()) {
            last.iov_len += bytes.size();
            return true;
        }
        if (batch_.size() == MAX_IOVECS && !flush())
            return false;
    }
    batch_.push_back({const_cast<char*>(bytes.data()), bytes.size()});
    return true;
}

bool OutputWriter::flush()
{
    if (error_ != 0)
        return false;
    std::size_t first = 0;
    while (first < batch_.size()) {
        const ssize_t written =
            ::writev(fd_, batch_.data() + first, static_cast<int>(batch_.size() - first));
        if (written < 0) {
            const int error = errno;
            if (worth_retrying(fd_, error))
                continue;
            error_ = error;
            return false;
        }
        if (written == 0) {
            // Only a zero-length request may write nothing.
            error_ = EIO;
            return false;
        }
        auto left = static_cast<std::size_t>(written);
        while (first < batch_.size() && left >= batch_[first].iov_len) {
            left -= batch_[first].iov_len;
            ++first;
        }
        if (left > 0) {
            batch_[first].iov_base = static_cast<char*>(batch_[first].iov_base) + left;
            batch_[first].iov_len -= left;
        }
    }
    batch_.clear();
    return true;
}

bool OutputWriter::write_file(int fd, long long start, long long length)
{
    if (!flush())
        return false;
    long long done = 0;
#ifdef __linux__
    while (done < length && !reads_and_writes_) {
        auto offset = static_cast<off_t>(start + done);
        const ssize_t sent = ::sendfile(
            fd_, fd, &offset, static_cast<std::size_t>(std::min(length - done, 1LL << 30)));
        if (sent < 0) {
            const int error = errno;
            if (worth_retrying(fd_, error))
                continue;
            // An output that sendfile cannot take (one opened to append) is
            // written as below, from now on.
            if (error == EINVAL || error == ENOSYS) {
                reads_and_writes_ = true;
                break;
            }
            error_ = error;
            return false;
        }
        if (sent == 0) {
            error_ = EIO;
            return false;
        }
        done += sent;
    }
#endif
    std::vector<char> block;
    while (done < length) {
        if (block.empty())
            block.resize(std::size_t{1} << 20);
        const auto want = static_cast<std::size_t>(
            std::min<long long>(length - done, static_cast<long long>(block.size())));
        const ssize_t got = ::pread(fd, block.data(), want, static_cast<off_t>(start + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            error_ = got < 0 ? errno : EIO;
            return false;
        }
        if (!add({block.data(), static_cast<std::size_t>(got)}) || !flush())
            return false;
        done += got;
    }
    return true;
}

} // namespace quintara::clean
