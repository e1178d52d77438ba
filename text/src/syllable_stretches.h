// Syllable stretches: the maximal runs of Hangul syllables in a text, and
// whether only whitespace separates each one from the next. Every match of
// the repeat filter starts inside one. The window hands each stretch's
// syllables to the engine as UTF-16 codes, whatever the text's encoding.
#pragma once

#include "encoded_text.h"

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace quintara::hangul {

struct Stretch {
    // Offsets in the text, in its code units.
    std::size_t begin;
    std::size_t end;
    // Only whitespace-class code points (at least one) lie between this
    // stretch and the next one.
    bool linked;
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
        found_.clear();
        codes_.clear();
        for (std::size_t b = 0; b <= block_ && b < blocks_.size(); ++b)
            blocks_[b].used = 0;
        block_ = 0;
        first_ = 0;
        scanned_ = begin;
    }

    // Stretch 0 becomes the one found so far that starts at `begin`, the
    // ones before it leave the window, and the rest keep their order; false
    // when none starts there (the window is then unchanged). The scan moves
    // on stretch by stretch through chains of short ones, which are then
    // found once rather than again at every stretch (the filter benchmark's
    // spaced_singles_in_chains shows it).
    bool slide_to(std::size_t begin)
    {
        // The window holds consecutive stretches, so one that starts at
        // `begin` lies among them only if the last one starts there or
        // later; this keeps a miss cheap however many stretches it holds.
        return !found_.empty() && found_.back().begin >= begin && slide_among(begin);
    }

    // Stretch j's number among the stretches found since the last restart,
    // which stays with it when the window slides.
    std::size_t found_index(std::size_t j) const { return first_ + j; }

    // Stretch j, or nullptr past the last one. Pointers stay valid until the
    // next call to at() or restart().
    const Stretch* at(std::size_t j)
    {
        while (first_ + j >= found_.size()) {
            if (!discover())
                return nullptr;
        }
        return &found_[first_ + j];
    }

    // The syllables of stretch j (at(j) non-null), valid until restart().
    std::u16string_view codes(std::size_t j) const
    {
        const Stretch& s = found_[first_ + j];
        if (!text_.is_utf8())
            return {text_.utf16_data() + s.begin, s.end - s.begin};
        return {codes_[first_ + j], (s.end - s.begin) / 3};
    }

    // The decoded codes of stretch j of UTF-8 text, which the caller may
    // overwrite once nothing is to read them before release() or restart();
    // empty for UTF-16 text, whose codes are the text's own.
    std::span<char16_t> decoded_codes(std::size_t j)
    {
        if (!text_.is_utf8())
            return {};
        const Stretch& s = found_[first_ + j];
        return {codes_[first_ + j], (s.end - s.begin) / 3};
    }

    // Syllables in stretch j.
    std::size_t length(std::size_t j) const
    {
        const Stretch& s = found_[first_ + j];
        return (s.end - s.begin) / text_.syllable_width();
    }

    const EncodedText& text() const { return text_; }

    // Frees the window's buffers, the decoded codes of a long stretch among
    // them; the window is then as if restarted where it stood.
    void release()
    {
        std::vector<Stretch>().swap(found_);
        std::vector<char16_t*>().swap(codes_);
        std::vector<Block>().swap(blocks_);
        block_ = 0;
        first_ = 0;
    }

private:
    bool slide_among(std::size_t begin);
    bool discover();
    // Room for `length` codes in the blocks.
    char16_t* room(std::size_t length);

    const EncodedText& text_;
    // The stretches found since the last restart; stretch j of the window
    // is found_[first_ + j].
    std::vector<Stretch> found_;
    std::size_t first_ = 0;
    // Decoded UTF-8 stretches, found_[i]'s at codes_[i], in blocks that stay
    // in place while more stretches are found and are kept for reuse after
    // a restart. A buffer of its own for each stretch would cost a heap
    // block apiece, in time and in memory, wherever one chain holds many
    // short stretches (the adversarial probe's spaced_singles in UTF-8
    // shows the time).
    struct Block {
        std::unique_ptr<char16_t[]> data;
        std::size_t capacity = 0;
        std::size_t used = 0;
    };
    std::vector<Block> blocks_;
    std::size_t block_ = 0; // the block being filled
    std::vector<char16_t*> codes_;
    std::size_t scanned_ = 0;
};

} // namespace quintara::hangul
