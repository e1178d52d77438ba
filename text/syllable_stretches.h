// Syllable stretches: the maximal runs of Hangul syllables in a text, and
// whether only whitespace separates each one from the next. Every match of
// the repeat filter starts inside one. The window hands each stretch's
// syllables to the engine as UTF-16 codes, whatever the text's encoding.
#pragma once

#include "encoded_text.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace hangul {

struct Stretch {
    // Offsets in the text, in its code units.
    std::size_t begin;
    std::size_t end;
    // Only whitespace-class code points (at least one) lie between this
    // stretch and the next one.
    bool linked;
    // Which of the window's buffers holds its codes (UTF-8 only).
    std::size_t buffer;
};

// The stretches of a text from a given one on, numbered from 0 in order and
// found as they are asked for.
class StretchWindow {
public:
    explicit StretchWindow(const EncodedText& text)
        : text_(text)
    {
    }

    // Stretch 0 becomes the one that starts at `begin` (a syllable after a
    // non-syllable or at the start of the text).
    void restart(std::size_t begin)
    {
        window_.clear();
        buffers_used_ = 0;
        scanned_ = begin;
    }

    // Stretch j, or nullptr past the last one. Pointers stay valid until the
    // next call to at() or restart().
    const Stretch* at(std::size_t j)
    {
        while (j >= window_.size()) {
            if (!discover())
                return nullptr;
        }
        return &window_[j];
    }

    // The syllables of stretch j (at(j) non-null), valid until restart().
    std::u16string_view codes(std::size_t j) const
    {
        const Stretch& s = window_[j];
        if (!text_.is_utf8())
            return {text_.utf16_data() + s.begin, s.end - s.begin};
        return {buffers_[s.buffer].data(), (s.end - s.begin) / 3};
    }

    // Syllables in stretch j.
    std::size_t length(std::size_t j) const
    {
        return (window_[j].end - window_[j].begin) / text_.syllable_width();
    }

    const EncodedText& text() const { return text_; }

private:
    bool discover();

    const EncodedText& text_;
    std::vector<Stretch> window_;
    // Decoded UTF-8 stretches, one buffer each so that their codes stay in
    // place while more stretches are found; kept for reuse after a restart.
    std::vector<std::vector<char16_t>> buffers_;
    std::size_t buffers_used_ = 0;
    std::size_t scanned_ = 0;
};

} // namespace hangul
