// Syllable stretches, found one after another as the scan asks for them.
#include "syllable_stretches.h"

namespace hangul {

bool StretchWindow::discover()
{
    const std::size_t n = text_.size();
    const std::size_t begin = text_.find_syllable(scanned_);
    if (begin >= n) {
        scanned_ = n;
        return false;
    }
    const std::size_t end = text_.find_non_syllable(begin);
    const std::size_t after = text_.skip_whitespace(end);
    const bool linked = after > end && text_.syllable_at(after);
    std::size_t buffer = 0;
    if (text_.is_utf8()) {
        buffer = buffers_used_++;
        if (buffers_.size() < buffers_used_)
            buffers_.emplace_back();
        text_.codes(begin, end, buffers_[buffer]);
    }
    window_.push_back({begin, end, linked, buffer});
    scanned_ = after;
    return true;
}

} // namespace hangul
