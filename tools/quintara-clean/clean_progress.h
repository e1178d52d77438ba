// quintara-clean's --progress: one line on a terminal that says how many
// bytes of input have been filtered and written, of how many when that is
// known, at what rate, and how long the rest should take. The line is drawn
// again in place (a carriage return, then the new text, padded over the old)
// when the writer reports a chunk done and the last drawing is at least
// REDRAW_INTERVAL old, so it costs one clock reading per chunk and never
// anything per byte. It is ended with a newline by finish().
//
// The rate while the inputs are filtered counts from the first chunk
// written: before it, a file of many windows is only validated, which is
// quicker than filtering and would make the first estimates of the time
// left far too long. The final line gives the rate over the whole run.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace quintara::clean {

class ProgressLine {
public:
    static constexpr std::chrono::milliseconds REDRAW_INTERVAL{250};

    // Draws on `fd`; `total` is the bytes of all inputs, when known.
    ProgressLine(int fd, std::optional<unsigned long long> total);

    // Counts `bytes` more as done, and draws the line when it is due.
    void advance(std::size_t bytes);
    // Erases the line, so that a message can take its place; the next
    // drawing brings it back.
    void clear();
    // Draws the final figures and ends the line.
    void finish();

    // The text of the line for `done` bytes of `total` at `rate` bytes a
    // second; the final one says that it all took `elapsed`, the others how
    // long the rest should take.
    static std::string text(unsigned long long done, std::optional<unsigned long long> total,
                            double rate, std::chrono::steady_clock::duration elapsed, bool final);

private:
    void draw(bool final);

    int fd_;
    std::optional<unsigned long long> total_;
    unsigned long long done_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point drawn_;
    // When the first chunk was written, and the bytes done then.
    std::optional<std::chrono::steady_clock::time_point> first_chunk_;
    unsigned long long first_chunk_bytes_ = 0;
    std::size_t shown_length_ = 0; // of the line on the terminal; 0: none
};

// Whether a progress line is on the terminal, for a signal handler that
// writes a message: it starts a new line first. Async-signal-safe.
bool progress_line_shown();

} // namespace quintara::clean
