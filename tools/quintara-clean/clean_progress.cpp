// The progress line of clean_progress.h: its figures and its drawing.
#include "clean_progress.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace quintara::clean {

namespace {

// Set by draw() and clear() and read through progress_line_shown(), which may run inside a signal
// handler; volatile sig_atomic_t is what a handler may read while it interrupts a store.
volatile std::sig_atomic_t line_shown = 0;

// A size in bytes as people read it: "512 B", "12.5 MiB".
std::string size_text(double bytes)
{
    static const char* const units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    std::size_t unit = 0;
    // Stops at the last unit, so larger sizes stay in TiB; 1536 is divided once and reads "1.5
    // KiB".
    while (bytes >= 1024 && unit + 1 < std::size(units)) {
        bytes /= 1024;
        ++unit;
    }
    char text[32];
    if (unit == 0)
        std::snprintf(text, sizeof text, "%.0f B", bytes);
    else
        std::snprintf(text, sizeof text, "%.1f %s", bytes, units[unit]);
    return text;
}

// A duration as "m:ss", or "h:mm:ss" from an hour on.
std::string duration_text(double seconds)
{
    // Adding a half before the cut to an integer rounds to the nearest second: 59.6 becomes 60 and
    // reads "1:00".
    const auto whole = static_cast<unsigned long long>(std::max(seconds, 0.0) + 0.5);
    char text[40];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", whole / 3600, whole / 60 % 60,
                      whole % 60);
    else
        std::snprintf(text, sizeof text, "%llu:%02llu", whole / 60, whole % 60);
    return text;
}

void write_all(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written <= 0)
            return; // a terminal that takes nothing more loses the line
        done += static_cast<std::size_t>(written);
    }
}

} // namespace

ProgressLine::ProgressLine(int fd, std::optional<unsigned long long> total)
    : fd_(fd)
    , total_(total)
    , start_(std::chrono::steady_clock::now())
    , drawn_(start_)
{
}

std::string ProgressLine::text(unsigned long long done, std::optional<unsigned long long> total,
                               double rate, std::chrono::steady_clock::duration elapsed, bool final)
{
    const double seconds = std::chrono::duration<double>(elapsed).count();
    std::string line = "quintara-clean: " + size_text(static_cast<double>(done));
    if (total) {
        // An empty total counts as complete, which avoids dividing by zero, and the cap holds when
        // more was read than `total` announced.
        const unsigned long long percent =
            *total == 0 ? 100 : std::min<unsigned long long>(done * 100 / *total, 100);
        line +=
            " of " + size_text(static_cast<double>(*total)) + " (" + std::to_string(percent) + "%)";
    }
    line += ", " + size_text(rate) + "/s";
    if (final) {
        line += ", done in " + duration_text(seconds);
    } else if (total && rate > 0) {
        // The subtraction is unsigned and would wrap to a huge figure once `done` passes the
        // total.
        const double left = static_cast<double>(*total > done ? *total - done : 0);
        line += ", " + duration_text(left / rate) + " left";
    }
    return line;
}

void ProgressLine::advance(std::size_t bytes)
{
    done_ += bytes;
    const auto now = std::chrono::steady_clock::now();
    // The first chunk only sets the baseline, its own bytes included: with 16 MiB done then and 48
    // MiB two seconds later, the rate is 32 MiB over 2 s.
    if (!first_chunk_) {
        first_chunk_ = now;
        first_chunk_bytes_ = done_;
        return;
    }
    // `drawn_` starts at construction, so after a long validation its test passes at once; the
    // second test keeps the rate from resting on a tiny interval.
    if (now - drawn_ < REDRAW_INTERVAL || now - *first_chunk_ < REDRAW_INTERVAL)
        return;
    drawn_ = now;
    draw(false);
}

void ProgressLine::draw(bool final)
{
    const auto now = std::chrono::steady_clock::now();
    // While filtering, the rate since the first chunk; at the end, over it all.
    const bool overall = final || !first_chunk_;
    // At least a millisecond, so that the division below stays finite.
    const double seconds = std::max(
        std::chrono::duration<double>(now - (overall ? start_ : *first_chunk_)).count(), 1e-3);
    const double rate = static_cast<double>(done_ - (overall ? 0 : first_chunk_bytes_)) / seconds;
    const std::string line = text(done_, total_, rate, now - start_, final);
    // Padded over a longer line drawn before.
    std::string bytes = "\r" + line;
    // A 57-character line over one of 60 gets three spaces.
    if (line.size() < shown_length_)
        bytes.append(shown_length_ - line.size(), ' ');
    shown_length_ = line.size();
    // Raised before the write, so a handler that interrupts the write already sees it.
    line_shown = 1;
    if (final) {
        bytes += '\n';
        shown_length_ = 0;
        line_shown = 0;
    }
    write_all(fd_, bytes);
}

void ProgressLine::clear()
{
    if (shown_length_ == 0)
        return;
    // The two extra places hold carriage returns: one to reach the line's start, one to return
    // there after the spaces.
    std::string blank(shown_length_ + 2, ' ');
    blank.front() = '\r';
    blank.back() = '\r';
    write_all(fd_, blank);
    shown_length_ = 0;
    line_shown = 0;
}

void ProgressLine::finish()
{
    draw(true);
}

bool progress_line_shown()
{
    return line_shown != 0;
}

} // namespace quintara::clean
