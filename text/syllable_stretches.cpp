// Syllable stretches, found one after another as the scan asks for them.
#include "syllable_stretches.h"

namespace hangul {

// Finds stretches one per call, each search resuming where the last one stopped, and appends them
// to found_. slide_to() moves the window's front over stretches already found and never searches
// the text.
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
    if (text_.is_utf8()) {
        // The buffer's index is the stretch's index in found_.
        if (buffers_.size() <= found_.size())
            buffers_.emplace_back();
        text_.codes(begin, end, buffers_[found_.size()]);
    }
    found_.push_back({begin, end, linked});
    scanned_ = after;
    return true;
}

std::size_t StretchWindow::slide_to(std::size_t begin)
{
    std::size_t i = first_;
    while (i < found_.size() && found_[i].begin < begin)
        ++i;
    // On a miss, first_ stays where it was.
    if (i == found_.size() || found_[i].begin != begin)
        return NOT_FOUND;
    const std::size_t dropped = i - first_;
    first_ = i;
    return dropped;
}

} // namespace hangul
