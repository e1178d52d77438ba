// Syllable stretches: the maximal runs of Hangul syllables in a UTF-16 text,
// found with a vectorised scan, and whether only whitespace separates each
// one from the next. Every match of the repeat filter starts inside one.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace hangul {

struct Stretch {
    std::size_t begin;
    std::size_t end;
    // Only whitespace-class code points (at least one) lie between this
    // stretch and the next one.
    bool linked;
    // Worked out when a chain of occurrences reaches the stretch: the length
    // of its primitive root (0 until known), and its leading copies of the
    // previous stretch's root.
    std::size_t root_length = 0;
    std::size_t lead = 0;
    bool lead_known = false;

    std::size_t length() const { return end - begin; }
};

// Index of the first syllable at or after `from`, or `text.size()`.
std::size_t find_syllable(std::u16string_view text, std::size_t from);

// Index of the first code unit at or after `from` that is not a syllable.
std::size_t find_non_syllable(std::u16string_view text, std::size_t from);

// The number of syllables in `text`.
std::size_t count_syllables(std::u16string_view text);

// The stretches of a text from a given one on, numbered from 0 in order and
// found as they are asked for.
class StretchWindow {
public:
    explicit StretchWindow(std::u16string_view text)
        : text_(text)
    {
    }

    // Stretch 0 becomes the one that starts at `begin` (a syllable after a
    // non-syllable or at the start of the text).
    void restart(std::size_t begin)
    {
        window_.clear();
        scanned_ = begin;
    }

    // Stretch j, or nullptr past the last one. Pointers stay valid until the
    // next call to at() or restart().
    Stretch* at(std::size_t j)
    {
        while (j >= window_.size()) {
            if (!discover())
                return nullptr;
        }
        return &window_[j];
    }

private:
    bool discover();

    std::u16string_view text_;
    std::vector<Stretch> window_;
    std::size_t scanned_ = 0;
};

} // namespace hangul
