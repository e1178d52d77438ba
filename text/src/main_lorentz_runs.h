// Runs by Main and Lorentz's divide and conquer, with Z-functions for the
// squares that cross each split point: O(n log n) time and linear memory on
// any string, with no hashing.
#pragma once

#include "repeat_probes.h"
#include "repetition_run.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace quintara::hangul {

class MainLorentzRuns {
public:
    // Appends the runs of `s` to `runs`, in no particular order. `s` must not
    // contain U+0000, which serves as a separator inside the search.
    void find(std::u16string_view s, std::vector<RepetitionRun>& runs);
    // Appends the runs of `s` whose smallest period is at least
    // `min_period`, and possibly also runs of a smaller smallest period q
    // and at least 2 * min_period code units, reported with a multiple of q
    // (the caller, which knows the runs of smaller periods, drops those).
    // Its memory is one 32-bit Z-value per code unit (64-bit past
    // UINT32_MAX code units) and nothing else of the string's size but the
    // runs. With `probe`, one rolling hash over the string first passes over
    // the crossings that can report nothing (repeat_probes.h), which spares
    // text without long repeats most of the Z-functions and costs text full
    // of them about two steps per code unit.
    void find_long(std::u16string_view s, std::vector<StretchRun>& runs, std::size_t min_period,
                   bool probe);

private:
    // Both return whether the segment's crossing needed the Z-functions.
    bool split(std::size_t l, std::size_t r);
    bool crossing(std::size_t l, std::size_t mid, std::size_t r, bool repetitive);
    bool crossing_directly(std::size_t l, std::size_t mid, std::size_t r);
    template <typename Length>
    void crossing_with(std::vector<Length>& z_forward, std::vector<Length>& z_backward,
                       std::size_t l, std::size_t mid, std::size_t r);
    void split_long(std::vector<Crossing>& crossings, std::size_t l, std::size_t r,
                    std::size_t min_period);
    template <typename Length>
    void crossing_long(std::vector<Length>& z_v, std::vector<Length>& z_u, std::size_t l,
                       std::size_t mid, std::size_t r, std::size_t min_period);
    void small_segment(std::size_t l, std::size_t r);
    template <typename Run>
    void report(std::vector<Run>& runs, std::size_t l, std::size_t r, std::size_t a, std::size_t b,
                std::size_t k);
    template <typename Run> void drop_repeated(std::vector<Run>& runs, std::size_t first);

    std::u16string_view s_;
    std::vector<RepetitionRun>* runs_ = nullptr;
    std::vector<StretchRun>* long_runs_ = nullptr;
    std::vector<char16_t> buffer_;
    // Z-values fit in 32 bits for all but gigantic stretches.
    std::vector<std::uint32_t> z_forward_;
    std::vector<std::uint32_t> z_backward_;
    std::vector<std::size_t> wide_z_forward_;
    std::vector<std::size_t> wide_z_backward_;
};

} // namespace quintara::hangul
