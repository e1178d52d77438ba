// Syllable stretches, found one after another as the scan asks for them.
#include "syllable_stretches.h"

#include "work_counts.h"

#include <algorithm>

namespace quintara::hangul {

// Appends the next stretch at or after scanned_ to found_ and, for UTF-8 text, its codes to
// codes_, so that both lists share one index.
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
    count_work(WorkStage::stretches, 1 + (after - scanned_));
    if (text_.is_utf8()) {
        // A syllable takes three bytes in UTF-8, so 12 bytes need room for 4 codes.
        char16_t* codes = room((end - begin) / 3);
        text_.decode_codes(begin, end, codes);
        codes_.push_back(codes);
    }
    found_.push_back({.begin = begin, .end = end, .linked = linked});
    scanned_ = after;
    return true;
}

char16_t* StretchWindow::room(std::size_t length)
{
    constexpr std::size_t BLOCK_CODES = std::size_t{1} << 14;
    for (;; ++block_) {
        if (block_ == blocks_.size()) {
            // A stretch of more than 16384 codes gets a block of exactly its length, since its
            // codes must be contiguous.
            const std::size_t capacity = std::max(BLOCK_CODES, length);
            blocks_.push_back(
                {.data = std::make_unique<char16_t[]>(capacity), .capacity = capacity, .used = 0});
        }
        Block& block = blocks_[block_];
        // A block with too little left is passed over until restart(): with 16380 of 16384 used, a
        // request for 10 moves on and 4 stay unused.
        if (block.capacity - block.used >= length) {
            char16_t* at = block.data.get() + block.used;
            block.used += length;
            return at;
        }
    }
}

bool StretchWindow::slide_among(std::size_t begin)
{
    std::size_t i = first_;
    while (i < found_.size() && found_[i].begin < begin)
        ++i;
    count_work(WorkStage::stretches, 1 + (i - first_));
    if (i == found_.size() || found_[i].begin != begin)
        return false;
    // Moved only on a hit; the stretches passed stay in found_, which keeps found_index() stable.
    first_ = i;
    return true;
}

} // namespace quintara::hangul
