// quintara-clean's output (standard output, or the temporary file of an
// in-place edit): the filter's result arrives as spans of the input, which
// are gathered into batches of iovecs and written with writev, so that a
// chunk of text costs a few large writes and no copy; or it arrives whole in
// a spool file, which is copied out.
#pragma once

#include <cstddef>
#include <string_view>
#include <sys/uio.h>
#include <vector>

namespace quintara::clean {

class OutputWriter {
public:
    explicit OutputWriter(int fd);

    // Queues `bytes`, which must stay valid and unchanged until the next
    // flush. A span that starts where the previous one ends joins it. Writes
    // the batch when it is full. False once a write has failed.
    bool add(std::string_view bytes);

    // Writes everything queued, through partial writes, EINTR and (for a
    // non-blocking descriptor) EAGAIN. False once a write has failed.
    bool flush();

    // Writes everything queued, then `length` bytes of the regular file `fd`
    // (a spool) from `offset`, through partial writes, EINTR and EAGAIN as
    // flush() does; on Linux the kernel moves them without a copy through
    // this process. False once a write has failed, or when the file holds
    // fewer bytes (EIO).
    bool write_file(int fd, long long offset, long long length);

    // The errno of the write that failed.
    int error() const { return error_; }

private:
    int fd_;
    int error_ = 0;
    std::vector<iovec> batch_;
    // write_file() found that sendfile cannot be used (Linux only).
    [[maybe_unused]] bool reads_and_writes_ = false;
};

} // namespace quintara::clean
