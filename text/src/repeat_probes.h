// Which of Main-Lorentz's crossings for long periods can report anything, told
// from two probes per crossing and one rolling hash over the string, so that
// text with no long repeat skips the crossings' Z-functions.
//
// A crossing of [l, r) at mid reports a region of period k >= 2h only when
// h code units on one side of mid occur again k code units away inside
// [l, r): the region's matches s[y] == s[y + k] around mid - k or around mid
// number at least k, so at least h of them lie on one side. The probes are
// s[mid - h, mid) and s[mid, mid + h); a crossing neither of whose probes
// occurs elsewhere in [l, r) reports nothing. Equal hashes are taken as
// equal strings, which only ever sends a crossing to its Z-functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quintara::hangul {

// A segment [l, r) of the divide and conquer, split at mid.
struct Crossing {
    std::size_t l;
    std::size_t mid;
    std::size_t r;
};

// For each crossing, mid - l >= 2h and r - mid >= 2h, h >= 1: `may_report`
// gets 1 where one of its probes occurs in [l, r) other than at its own
// place, or where that was not worked out, and 0 where the crossing reports
// nothing. The search walks at most `budget` probes that share a hash with
// a position but lie outside their segment; past that every crossing not
// yet cleared is marked. Returns the steps taken.
std::size_t crossings_with_repeats(std::u16string_view s, std::size_t h,
                                   const std::vector<Crossing>& crossings,
                                   std::vector<std::uint8_t>& may_report, std::size_t budget);

} // namespace quintara::hangul
