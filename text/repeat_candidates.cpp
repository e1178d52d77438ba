// Candidate flags, by the exact rule and by vector code for UTF-16 and UTF-8.
#include "repeat_candidates.h"

#include "hangul_classes.h"
#include "syllable_lanes.h"

#include <algorithm>
#include <utility>

namespace hangul {

namespace {

constexpr std::size_t BLOCK = 64;

using lanes::bits;
using lanes::load;
using lanes::M16;
using lanes::M8;
using lanes::U16;
using lanes::U8;

// --- UTF-16 --------------------------------------------------------------

constexpr std::size_t UTF16_AHEAD = 16;

// U+0000 to U+0020, U+0085, U+00A0 and U+1680 to U+3000: the whitespace class
// and some more, no syllables among them.
inline M16 loose_space_units(U16 v)
{
    return (v <= std::uint16_t{0x20}) |
           ((v - std::uint16_t{0x1680}) <= std::uint16_t{0x3000 - 0x1680}) |
           (v == std::uint16_t{0x85}) | (v == std::uint16_t{0xA0});
}

template <typename Classify> inline std::uint64_t unit_bits(const char16_t* at, Classify classify)
{
    return bits(classify(load<U16>(at)), classify(load<U16>(at + 8)));
}

// Needs x > 0 and x + 64 + UTF16_AHEAD + UTF16_DISTANCE <= size.
std::uint64_t utf16_block(const char16_t* s, std::size_t x)
{
    constexpr std::size_t DISTANCE = RepeatCandidates::UTF16_DISTANCE;
    std::uint64_t syllable_low = 0;
    for (std::size_t g = 0; g < BLOCK; g += 16)
        syllable_low |= unit_bits(s + x + g, lanes::syllable_units) << g;
    if (syllable_low == 0)
        return 0;
    const std::uint64_t syllable_high = unit_bits(s + x + BLOCK, lanes::syllable_units);
    std::uint64_t space_low = 0;
    for (std::size_t g = 0; g < BLOCK; g += 16)
        space_low |= unit_bits(s + x + g, loose_space_units) << g;
    const std::uint64_t space_high = unit_bits(s + x + BLOCK, loose_space_units);
    std::uint64_t equal_bits = 0;
    for (std::size_t g = 0; g < BLOCK; g += 16) {
        const U16 a = load<U16>(s + x + g);
        const U16 b = load<U16>(s + x + g + 8);
        M16 ea = {};
        M16 eb = {};
        for (std::size_t d = 1; d <= DISTANCE; ++d) {
            ea |= a == load<U16>(s + x + g + d);
            eb |= b == load<U16>(s + x + g + 8 + d);
        }
        equal_bits |= std::uint64_t{bits(ea, eb)} << g;
    }
    // Ends of ranges: a code unit of neither class, or a syllable after
    // whitespace.
    const std::uint64_t before = is_separator_space(s[x - 1]) ? 1 : 0;
    const std::uint64_t after_space_low = (space_low << 1) | before;
    const std::uint64_t after_space_high = (space_high << 1) | (space_low >> 63);
    const std::uint64_t ends_low = ~(syllable_low | space_low) | (syllable_low & after_space_low);
    const std::uint64_t ends_high =
        ~(syllable_high | space_high) | (syllable_high & after_space_high);
    std::uint64_t ended = 0;
    for (std::size_t d = 1; d <= DISTANCE; ++d)
        ended |= (ends_low >> d) | (ends_high << (BLOCK - d));
    return syllable_low & (equal_bits | ~ended);
}

// --- UTF-8 ---------------------------------------------------------------

using Wide = unsigned __int128;

// Bytes classified by the vector code: 16 before the block, the block, and
// what the distance reaches beyond it.
constexpr std::size_t UTF8_BEFORE = 16;
constexpr std::size_t UTF8_SPAN = 128;

template <typename Classify> inline Wide byte_bits(const unsigned char* at, Classify classify)
{
    Wide out = 0;
    for (std::size_t g = 0; g < UTF8_SPAN; g += 16)
        out |= Wide{bits(classify(load<U8>(at + g)))} << g;
    return out;
}

inline M8 trail_bytes(U8 v)
{
    return (v - std::uint8_t{0x80}) <= std::uint8_t{0x3F};
}
inline M8 ascii_space_bytes(U8 v)
{
    return ((v - std::uint8_t{0x09}) <= std::uint8_t{0x0D - 0x09}) |
           ((v - std::uint8_t{0x1C}) <= std::uint8_t{0x20 - 0x1C});
}
// Leads of the three-byte code points that might be whitespace.
inline M8 three_byte_space_leads(U8 v)
{
    return (v - std::uint8_t{0xE1}) <= std::uint8_t{0xE3 - 0xE1};
}

inline int highest_bit(Wide w)
{
    const auto high = static_cast<std::uint64_t>(w >> 64);
    if (high != 0)
        return 127 - __builtin_clzll(high);
    const auto low = static_cast<std::uint64_t>(w);
    return low != 0 ? 63 - __builtin_clzll(low) : -1;
}

inline Wide bits_below(int n)
{
    return n <= 0 ? Wide{0} : n >= 128 ? ~Wide{0} : (Wide{1} << n) - 1;
}

// Bit i set where the three bytes at at + i equal the three at at + i + d.
template <std::size_t d> inline std::uint64_t equal_at(const unsigned char* at)
{
    if constexpr (d > RepeatCandidates::UTF8_DISTANCE)
        return 0;
    std::uint64_t same = 0;
    for (std::size_t g = 0; g < BLOCK; g += 16)
        same |= std::uint64_t{bits(load<U8>(at + g) == load<U8>(at + g + d))} << g;
    const std::uint64_t next1 = at[BLOCK] == at[BLOCK + d] ? 1 : 0;
    const std::uint64_t next2 = at[BLOCK + 1] == at[BLOCK + 1 + d] ? 1 : 0;
    return same & ((same >> 1) | (next1 << 63)) & ((same >> 2) | (next1 << 62) | (next2 << 63));
}

// The distances 3a and 3a + 1 up to UTF8_DISTANCE (a = 1 .. 8), written out
// so that every comparison is unrolled: with the distances in a loop that
// skipped the others, the UTF-8 filter took 15.6 ms on 5.4 MB of
// transcript-like Korean, and 12.7 ms so, in one run here.
template <std::size_t... a>
inline std::uint64_t equal_at_distances(const unsigned char* at, std::index_sequence<a...>)
{
    static_assert(3 * sizeof...(a) == RepeatCandidates::UTF8_DISTANCE);
    return (equal_at<3 * (a + 1)>(at) | ...) | (equal_at<3 * (a + 1) + 1>(at) | ...);
}

// Needs x >= UTF8_BEFORE and x - UTF8_BEFORE + UTF8_SPAN <= size.
//
// Within a stretch syllables lie 3 bytes apart, so only distances that are
// multiples of 3 need comparing there; across whitespace the distance is
// 3a + g for a gap of g bytes. Gaps of one ASCII whitespace byte or of one
// three-byte code point after a syllable are compared (distances 3a + 1 and
// 3a + 3); a stretch that starts after any other gap is an untested start,
// and a position whose first range end ahead is one is flagged.
std::uint64_t utf8_block(const unsigned char* s, std::size_t x)
{
    constexpr std::size_t DISTANCE = RepeatCandidates::UTF8_DISTANCE;
    const unsigned char* base = s + x - UTF8_BEFORE;
    const Wide leads = byte_bits(base, lanes::syllable_lead_bytes);
    const std::uint64_t block_leads = static_cast<std::uint64_t>(leads >> UTF8_BEFORE);
    if (block_leads == 0)
        return 0;
    const Wide trails = byte_bits(base, trail_bytes);
    const Wide ascii_spaces = byte_bits(base, ascii_space_bytes);
    const Wide three_byte = byte_bits(base, three_byte_space_leads);
    const Wide loose_spaces =
        ascii_spaces | three_byte | byte_bits(base, [](U8 v) { return v == std::uint8_t{0xC2}; });
    // Code points of neither class, loosely; stretch starts; the compared
    // ones, which end a range like the code points of neither class.
    const Wide other = ~trails & ~leads & ~loose_spaces;
    const Wide starts = leads & ~(leads << 3);
    const Wide tested =
        leads & (((ascii_spaces << 1) & (leads << 4)) | ((three_byte << 3) & (leads << 6)));
    const Wide untested = starts & ~tested;
    const Wide events = other | tested | untested;
    // An event at p + 1 .. p + DISTANCE, by doubling.
    const Wide e1 = events >> 1;
    const Wide e2 = e1 | (e1 >> 1);
    const Wide e4 = e2 | (e2 >> 2);
    const Wide e8 = e4 | (e4 >> 4);
    const Wide e16 = e8 | (e8 >> 8);
    const Wide ended = e16 | (e8 >> 16);
    Wide flagged = ~ended;
    // Positions whose first event ahead is an untested start.
    Wide pending = untested & bits_below(int(UTF8_BEFORE + BLOCK + DISTANCE)) &
                   ~bits_below(int(UTF8_BEFORE + 1));
    for (; pending != 0; pending &= pending - 1) {
        const int u = highest_bit(pending & (~pending + 1));
        // From the event before it on: that event lies ahead of no position
        // before it, but not ahead of itself.
        const int previous = highest_bit(events & bits_below(u));
        const int from = std::max(previous, u - int(DISTANCE));
        flagged |= bits_below(u) & ~bits_below(from);
    }
    // The three bytes at p equal to the three at p + d, for the distances
    // 3a and 3a + 1 up to DISTANCE.
    const std::uint64_t equal_bits = equal_at_distances(s + x, std::make_index_sequence<8>{});
    return block_leads & (equal_bits | static_cast<std::uint64_t>(flagged >> UTF8_BEFORE));
}

} // namespace

// --- The exact rule --------------------------------------------------------

// x ends the range of a position before it: x is past the text, or starts
// a code point of neither class, or a syllable right after whitespace.
bool RepeatCandidates::ends_range(std::size_t x) const
{
    if (x >= text_.size())
        return true;
    std::size_t length = 0;
    if (!text_.is_utf8()) {
        const char16_t c = text_.utf16_data()[x];
        if (is_syllable(c))
            return is_separator_space(text_.utf16_data()[x - 1]);
        return !is_separator_space(c);
    }
    const unsigned char* s = text_.utf8_data();
    if ((s[x] & 0xC0) == 0x80)
        return false;
    if (!text_.syllable_at(x))
        return !text_.whitespace_at(x, length);
    std::size_t y = x - 1;
    while (y > 0 && (s[y] & 0xC0) == 0x80)
        --y;
    return text_.whitespace_at(y, length) && y + length == x;
}

bool RepeatCandidates::flagged(std::size_t p) const
{
    if (!text_.syllable_at(p))
        return false;
    const std::size_t distance = text_.is_utf8() ? UTF8_DISTANCE : UTF16_DISTANCE;
    const char16_t first = text_.code_at(p);
    for (std::size_t d = 1; d <= distance; ++d) {
        if (text_.syllable_at(p + d) && text_.code_at(p + d) == first)
            return true;
        if (ends_range(p + d))
            return false;
    }
    return true;
}

std::uint64_t RepeatCandidates::block_scalar(std::size_t x) const
{
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < BLOCK && x + i < text_.size(); ++i)
        if (flagged(x + i))
            bits |= std::uint64_t{1} << i;
    return bits;
}

std::uint64_t RepeatCandidates::block(std::size_t x) const
{
    const std::size_t n = text_.size();
    if (text_.is_utf8()) {
        if (x >= UTF8_BEFORE && x - UTF8_BEFORE + UTF8_SPAN <= n)
            return utf8_block(text_.utf8_data(), x);
    } else if (x > 0 && x + BLOCK + UTF16_AHEAD + UTF16_DISTANCE <= n) {
        return utf16_block(text_.utf16_data(), x);
    }
    return block_scalar(x);
}

std::size_t RepeatCandidates::next(std::size_t from)
{
    const std::size_t n = text_.size();
    while (from < n) {
        const std::size_t x = from - from % BLOCK;
        if (x != cached_at_) {
            // Text without syllables is passed over by the plain search,
            // which is cheaper than working out flags.
            const std::size_t syllable = text_.find_syllable(from);
            if (syllable >= n)
                return n;
            if (syllable >= x + BLOCK) {
                from = syllable;
                continue;
            }
            cached_bits_ = vector_ ? block(x) : block_scalar(x);
            cached_at_ = x;
        }
        std::uint64_t bits = cached_bits_ & (~std::uint64_t{0} << (from - x));
        // The UTF-8 vector code flags every byte that may lead a syllable.
        for (; bits != 0; bits &= bits - 1) {
            const std::size_t p = x + static_cast<std::size_t>(__builtin_ctzll(bits));
            if (text_.syllable_at(p))
                return p;
        }
        from = x + BLOCK;
    }
    return n;
}

} // namespace hangul
