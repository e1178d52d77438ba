// Candidate flags, by the exact rule and by vector code for UTF-16 and UTF-8.
#include "repeat_candidates.h"

#include "encoded_views.h"
#include "hangul_classes.h"
#include "syllable_lanes.h"
#include "wide_lanes.h"
#include "work_counts.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace quintara::hangul {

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

// U+0000 to U+0020 and U+0080 to U+3000: the whitespace class and some more,
// no syllables among them. Two ranges cost less than the class's own four
// pieces, and what they add flags more, never less: on 2,000,000 code units
// of transcript-like Korean the filter took 1.82 ms so and 1.90 ms with the
// four, best of 20 runs here.
inline M16 loose_space_units(U16 v)
{
    return (v <= std::uint16_t{0x20}) | ((v - std::uint16_t{0x80}) <= std::uint16_t{0x3000 - 0x80});
}

template <typename Classify> inline std::uint64_t unit_bits(const char16_t* at, Classify classify)
{
    return bits(classify(load<U16>(at)), classify(load<U16>(at + 8)));
}

// What the vector code finds in the block of 64 code units at x, bit i for
// x + i, and in the UTF16_AHEAD units after it.
struct Utf16Masks {
    std::uint64_t syllables = 0;
    std::uint64_t spaces = 0;
    // The code unit recurs 1 to UTF16_DISTANCE units further on.
    std::uint64_t equal = 0;
    std::uint64_t syllables_ahead = 0;
    std::uint64_t spaces_ahead = 0;
};

constexpr std::size_t DISTANCE = RepeatCandidates::UTF16_DISTANCE;

// The masks for what lies ahead of the block, in sixteen-byte lanes.
inline void utf16_masks_ahead(const char16_t* s, std::size_t x, Utf16Masks& masks)
{
    masks.syllables_ahead = unit_bits(s + x + BLOCK, lanes::syllable_units);
    masks.spaces_ahead = unit_bits(s + x + BLOCK, loose_space_units);
}

// Needs x + 64 + UTF16_AHEAD + UTF16_DISTANCE <= size; stops early where the
// block holds no syllable.
inline Utf16Masks utf16_masks(const char16_t* s, std::size_t x)
{
    Utf16Masks masks;
    for (std::size_t g = 0; g < BLOCK; g += 16)
        masks.syllables |= unit_bits(s + x + g, lanes::syllable_units) << g;
    if (masks.syllables == 0)
        return masks;
    for (std::size_t g = 0; g < BLOCK; g += 16) {
        masks.spaces |= unit_bits(s + x + g, loose_space_units) << g;
        const U16 a = load<U16>(s + x + g);
        const U16 b = load<U16>(s + x + g + 8);
        M16 ea = {};
        M16 eb = {};
        for (std::size_t d = 1; d <= DISTANCE; ++d) {
            ea |= a == load<U16>(s + x + g + d);
            eb |= b == load<U16>(s + x + g + 8 + d);
        }
        masks.equal |= std::uint64_t{bits(ea, eb)} << g;
    }
    utf16_masks_ahead(s, x, masks);
    return masks;
}

#if defined(HANGUL_WIDE_LANES)
HANGUL_WIDE_TARGET inline wide_lanes::M16 wide_loose_space_units(wide_lanes::U16 v)
{
    return (v <= std::uint16_t{0x20}) | ((v - std::uint16_t{0x80}) <= std::uint16_t{0x3000 - 0x80});
}

// utf16_masks in thirty-two-byte lanes. On 2,000,000 code units of
// transcript-like Korean the filter took 2.55 ms with them and 2.73 ms
// without, best of 4 times 200 runs here.
HANGUL_WIDE_TARGET inline Utf16Masks utf16_masks_wide(const char16_t* s, std::size_t x)
{
    using wide_lanes::bits;
    using wide_lanes::load;
    using wide_lanes::syllable_units;
    Utf16Masks masks;
    for (std::size_t g = 0; g < BLOCK; g += 32)
        masks.syllables |= std::uint64_t{bits(syllable_units(load(s + x + g)),
                                              syllable_units(load(s + x + g + 16)))}
                           << g;
    if (masks.syllables == 0)
        return masks;
    for (std::size_t g = 0; g < BLOCK; g += 32) {
        const wide_lanes::U16 a = load(s + x + g);
        const wide_lanes::U16 b = load(s + x + g + 16);
        masks.spaces |= std::uint64_t{bits(wide_loose_space_units(a), wide_loose_space_units(b))}
                        << g;
        wide_lanes::M16 ea = {};
        wide_lanes::M16 eb = {};
        for (std::size_t d = 1; d <= DISTANCE; ++d) {
            ea |= a == load(s + x + g + d);
            eb |= b == load(s + x + g + 16 + d);
        }
        masks.equal |= std::uint64_t{bits(ea, eb)} << g;
    }
    utf16_masks_ahead(s, x, masks);
    return masks;
}
#endif

// The flags from the masks: a syllable whose code unit recurs, or whose
// range reaches beyond the compared distances.
inline std::uint64_t utf16_flags(const Utf16Masks& m)
{
    using Wide = unsigned __int128;
    // Ends of ranges: a code unit of neither class, or a syllable after
    // whitespace. Positions look for ends from one unit ahead on, so
    // whether the block's first unit is one does not matter.
    const std::uint64_t after_space = m.spaces << 1;
    const std::uint64_t after_space_ahead = (m.spaces_ahead << 1) | (m.spaces >> 63);
    const std::uint64_t ends = ~(m.syllables | m.spaces) | (m.syllables & after_space);
    const std::uint64_t ends_ahead =
        ~(m.syllables_ahead | m.spaces_ahead) | (m.syllables_ahead & after_space_ahead);
    // The positions with an end 1 to UTF16_DISTANCE (6) units ahead, by
    // doubling.
    static_assert(DISTANCE == 6);
    const Wide e1 = ((Wide{ends_ahead} << BLOCK) | ends) >> 1;
    const Wide e2 = e1 | (e1 >> 1);
    const Wide e4 = e2 | (e2 >> 2);
    const auto ended = static_cast<std::uint64_t>(e4 | (e2 >> 4));
    return m.syllables & (m.equal | ~ended);
}

// The blocks' functions fill `count` blocks from x in one call, which
// leaves their constants in registers from one block to the next.

// Needs x + 64 * count + UTF16_AHEAD + UTF16_DISTANCE <= size.
void utf16_blocks(const char16_t* s, std::size_t x, std::size_t count, std::uint64_t* flags)
{
    for (std::size_t i = 0; i < count; ++i, x += BLOCK) {
        const Utf16Masks masks = utf16_masks(s, x);
        flags[i] = masks.syllables == 0 ? 0 : utf16_flags(masks);
    }
}

#if defined(HANGUL_WIDE_LANES)
HANGUL_WIDE_TARGET void utf16_blocks_wide(const char16_t* s, std::size_t x, std::size_t count,
                                          std::uint64_t* flags)
{
    for (std::size_t i = 0; i < count; ++i, x += BLOCK) {
        const Utf16Masks masks = utf16_masks_wide(s, x);
        flags[i] = masks.syllables == 0 ? 0 : utf16_flags(masks);
    }
}
#endif

// --- UTF-8 ---------------------------------------------------------------

using Wide = unsigned __int128;

// Bytes classified from the block's start: the block and what its positions
// look at ahead (26 bytes at most, see utf8_compare); the hashing reads two
// bytes beyond them, and the classes three bytes before the block.
constexpr std::size_t UTF8_CLASSIFIED = 96;
constexpr std::size_t UTF8_READ = UTF8_CLASSIFIED + 2;

// Bytes U+0000 to U+0020: the ASCII whitespace and more.
inline M8 loose_ascii_spaces(U8 v)
{
    return v <= std::uint8_t{0x20};
}
// The leads C2, E1, E2 and E3 of the other whitespace code points.
inline M8 loose_wide_space_leads(U8 v)
{
    return (v == std::uint8_t{0xC2}) | ((v - std::uint8_t{0xE1}) <= std::uint8_t{0xE3 - 0xE1});
}

// The compared distances, in bytes: 3a (a = 1 .. 4) reach a second
// occurrence back to back of a unit of a syllables, which must fit in a rest
// of 2a; 3r + 1 (r = 1 .. 8) the start of the next stretch after a rest of r
// syllables and one byte of whitespace. Written out so that every comparison
// is unrolled.
template <std::size_t... d> inline M8 same_hash_at(const std::uint8_t* hashes, U8 here)
{
    return ((here == load<U8>(hashes + d)) | ...);
}

// What the vector code finds in the UTF8_CLASSIFIED bytes from a block's
// start, bit i for x + i: the classes of the bytes, then, for the block's
// 64, which hashes recur.
struct Utf8Masks {
    Wide leads = 0;
    // Stretch ends that the comparisons do not test: a byte right after a
    // syllable that starts whitespace other than one ASCII byte before a
    // lead.
    Wide untested_ends = 0;
    // The syllable led by the byte recurs (by hash) one syllable on, or at
    // the start of a stretch 3r + 1 bytes on.
    std::uint64_t equal = 0;
    // It recurs 3a bytes on, for a = 2, 3 and 4: a second occurrence of a
    // unit of a syllables, once the rest holds 2a.
    std::uint64_t equal_after[3] = {};
};

// A block's UTF8_CLASSIFIED bytes run on into the next block's, so a run
// of blocks classifies and hashes its bytes once, all of them before the
// comparisons. On 2,000,000 code units of transcript-like Korean as UTF-8
// the filter took 7.44-7.50 ms with the bytes ahead of a block carried over
// to the next one against 7.91-7.99 ms classifying every block's 96 bytes,
// best of 300 calls interleaved in one process, in four rounds here, and
// 2% less again with the whole run classified first (7.05-7.09 ms against
// 7.19-7.22 ms, three rounds).
constexpr std::size_t UTF8_AHEAD = UTF8_CLASSIFIED - BLOCK;
// A run fills at most a window of next().
constexpr std::size_t UTF8_RUN = RepeatCandidates::WINDOW_BLOCKS;

// The classes of the bytes of a run of up to UTF8_RUN blocks and of the
// UTF8_AHEAD bytes after it, bit j of byte k for the byte at 8k + j, and
// their hashes: the hash of each byte (kept_hash), and the same where the
// byte follows one up to 0x20 and 0 elsewhere.
struct Utf8Run {
    static constexpr std::size_t BYTES = UTF8_RUN * BLOCK + UTF8_AHEAD;
    std::uint8_t leads[BYTES / 8];
    std::uint8_t untested_ends[BYTES / 8];
    alignas(32) std::uint8_t kept[BYTES];
    alignas(32) std::uint8_t starts[BYTES];
};

// The bits of a class mask are kept in the run with the first byte's bit
// lowest whatever the processor's byte order, so that a block's bits can be
// loaded from any byte: `bits` turned to or from that order.
template <typename Bits> inline Bits little_endian(Bits bits)
{
    if constexpr (std::endian::native == std::endian::big) {
        if constexpr (sizeof bits == 2)
            return __builtin_bswap16(bits);
        else if constexpr (sizeof bits == 4)
            return __builtin_bswap32(bits);
        else
            return __builtin_bswap64(bits);
    }
    return bits;
}

// The UTF8_CLASSIFIED bits of a class from the byte at 64i, loaded whole
// rather than put together from the lanes' words: on 2,000,000 code units
// of transcript-like Korean as UTF-8 that is 2.8 million instructions fewer
// a call, of 19 million for the blocks, and the filter took 3.36-3.52 ms
// against 3.70-3.75 ms, best of 200 calls in three interleaved rounds here.
inline Wide utf8_class_bits(const std::uint8_t* classes, std::size_t i)
{
    static_assert(UTF8_CLASSIFIED == 96);
    std::uint64_t low;
    std::uint32_t high;
    std::memcpy(&low, classes + i * 8, sizeof low);
    std::memcpy(&high, classes + i * 8 + 8, sizeof high);
    return (Wide{little_endian(high)} << 64) | little_endian(low);
}

// The classes of block i's UTF8_CLASSIFIED bytes.
inline Utf8Masks utf8_block_masks(const Utf8Run& run, std::size_t i)
{
    Utf8Masks masks;
    masks.leads = utf8_class_bits(run.leads, i);
    masks.untested_ends = utf8_class_bits(run.untested_ends, i);
    return masks;
}

// Stores the bits of one lane's class mask at the byte `bytes_in` of the run.
template <typename Bits>
inline void store_class_bits(std::uint8_t* classes, std::size_t bytes_in, Bits bits)
{
    bits = little_endian(bits);
    std::memcpy(classes + bytes_in / 8, &bits, sizeof bits);
}

// The one-byte hash of the syllable that b0, b1 and b2 would make, never 0,
// where `lead` is set, and 0 elsewhere.
inline U8 kept_hash(U8 b0, U8 b1, U8 b2, M8 lead)
{
    // b0 << 5 through 16-bit lanes: there is no byte shift on x86-64, and
    // GCC adds the vector to itself five times instead (on 2,000,000 code
    // units of transcript-like Korean as UTF-8, 0.45 million instructions
    // fewer a call).
    const U8 b0_high = reinterpret_cast<U8>(reinterpret_cast<U16>(b0) << 5) & std::uint8_t{0xE0};
    const U8 hash = b1 ^ (b2 << 2) ^ b0_high;
    const U8 nonzero = hash - reinterpret_cast<U8>(hash == std::uint8_t{0});
    return nonzero & reinterpret_cast<const U8&>(lead);
}

// The classes and hashes of the first `bytes` bytes (a multiple of 16, or
// of 32 in thirty-two-byte lanes) of a run at `at`; reads three bytes
// before them and two after them. The untested ends are classified here,
// with the bytes three before and one after at hand as vectors: on
// 2,000,000 code units of transcript-like Korean as UTF-8 that is 1.1
// million instructions fewer a call than working them out from the classes'
// bits in 128 bits, and the filter took 3.19-3.21 ms against 3.36-3.39 ms,
// best of 200 calls in three interleaved rounds here.
inline void utf8_classify(const unsigned char* at, std::size_t bytes, Utf8Run& run)
{
    for (std::size_t g = 0; g < bytes; g += 16) {
        const U8 b0 = load<U8>(at + g);
        const U8 b1 = load<U8>(at + g + 1);
        const M8 lead = lanes::syllable_lead_bytes(b0);
        const M8 ascii = loose_ascii_spaces(b0);
        const M8 untested = lanes::syllable_lead_bytes(load<U8>(at + g - 3)) &
                            (ascii | loose_wide_space_leads(b0)) &
                            ~(ascii & lanes::syllable_lead_bytes(b1));
        store_class_bits(run.leads, g, static_cast<std::uint16_t>(bits(lead)));
        store_class_bits(run.untested_ends, g, static_cast<std::uint16_t>(bits(untested)));
        const U8 kept = kept_hash(b0, b1, load<U8>(at + g + 2), lead);
        std::memcpy(run.kept + g, &kept, sizeof kept);
        const U8 after_space =
            kept & reinterpret_cast<U8>(loose_ascii_spaces(load<U8>(at + g - 1)));
        std::memcpy(run.starts + g, &after_space, sizeof after_space);
    }
}

// Each lead byte gets a one-byte hash of its three bytes, never 0, and every
// other byte 0, so that equal syllables have equal hashes and a lead never
// matches a byte that is not one; a position is flagged when its hash
// recurs at a compared distance (about one pair in 256 of different
// syllables collides, which the exact rule then turns down), or when what
// it needs lies outside the compared distances (see utf8_flags). The lead
// bytes EA to ED stand for syllables, which flags more rather than less:
// every flag of the exact rule is among these.
//
// Each distance is compared only where it can hold a second occurrence: 3r
// + 1 with the hashes of leads right after a byte up to 0x20 (a stretch's
// start after one ASCII whitespace byte), and 3a for a >= 2 where the rest
// holds 2a syllables (utf8_flags). Compared everywhere, the distances met
// other syllables of the text and collided: on 2,000,000 code units of
// transcript-like Korean the vector code flagged 118,000 positions instead
// of 53,000, the literal strategy started at 41,600 of them instead of
// 25,100, and the filter took 5.5 ms instead of 5.05 ms, best of 200 runs
// here (the vector code itself took 1.85 ms and 1.98 ms).
inline void utf8_compare(const std::uint8_t* kept_hashes, const std::uint8_t* start_hashes,
                         Utf8Masks& masks)
{
    for (std::size_t g = 0; g < BLOCK; g += 16) {
        const std::uint8_t* h = kept_hashes + g;
        const U8 here = load<U8>(h);
        const M8 same = same_hash_at<3>(h, here) |
                        same_hash_at<4, 7, 10, 13, 16, 19, 22, 25>(start_hashes + g, here);
        masks.equal |= std::uint64_t{bits(same)} << g;
        masks.equal_after[0] |= std::uint64_t{bits(same_hash_at<6>(h, here))} << g;
        masks.equal_after[1] |= std::uint64_t{bits(same_hash_at<9>(h, here))} << g;
        masks.equal_after[2] |= std::uint64_t{bits(same_hash_at<12>(h, here))} << g;
    }
}

#if defined(HANGUL_WIDE_LANES)
HANGUL_WIDE_TARGET inline wide_lanes::M8 wide_loose_ascii_spaces(wide_lanes::U8 v)
{
    return v <= std::uint8_t{0x20};
}

HANGUL_WIDE_TARGET inline wide_lanes::M8 wide_loose_space_leads(wide_lanes::U8 v)
{
    return (v == std::uint8_t{0xC2}) | ((v - std::uint8_t{0xE1}) <= std::uint8_t{0xE3 - 0xE1});
}

template <std::size_t... d>
HANGUL_WIDE_TARGET inline wide_lanes::M8 wide_same_hash_at(const std::uint8_t* hashes,
                                                           wide_lanes::U8 here)
{
    return ((here == wide_lanes::load(hashes + d)) | ...);
}

HANGUL_WIDE_TARGET inline wide_lanes::U8 wide_kept_hash(wide_lanes::U8 b0, wide_lanes::U8 b1,
                                                        wide_lanes::U8 b2, wide_lanes::M8 lead)
{
    const wide_lanes::U8 b0_high =
        reinterpret_cast<wide_lanes::U8>(reinterpret_cast<wide_lanes::U16>(b0) << 5) &
        std::uint8_t{0xE0};
    const wide_lanes::U8 hash = b1 ^ (b2 << 2) ^ b0_high;
    const wide_lanes::U8 nonzero = hash - reinterpret_cast<wide_lanes::U8>(hash == std::uint8_t{0});
    return nonzero & reinterpret_cast<const wide_lanes::U8&>(lead);
}

// utf8_classify and utf8_compare in thirty-two-byte lanes. On 2,000,000
// code units of transcript-like Korean as UTF-8 the filter took 4.8 ms with
// them and 5.8 ms without, best of 40 runs here.
HANGUL_WIDE_TARGET inline void wide_utf8_classify(const unsigned char* at, std::size_t bytes,
                                                  Utf8Run& run)
{
    using wide_lanes::bits;
    using wide_lanes::load;
    for (std::size_t g = 0; g < bytes; g += 32) {
        const wide_lanes::U8 b0 = load(at + g);
        const wide_lanes::U8 b1 = load(at + g + 1);
        const wide_lanes::M8 lead = wide_lanes::syllable_lead_bytes(b0);
        const wide_lanes::M8 ascii = wide_loose_ascii_spaces(b0);
        const wide_lanes::M8 untested = wide_lanes::syllable_lead_bytes(load(at + g - 3)) &
                                        (ascii | wide_loose_space_leads(b0)) &
                                        ~(ascii & wide_lanes::syllable_lead_bytes(b1));
        store_class_bits(run.leads, g, bits(lead));
        store_class_bits(run.untested_ends, g, bits(untested));
        const wide_lanes::U8 kept = wide_kept_hash(b0, b1, load(at + g + 2), lead);
        std::memcpy(run.kept + g, &kept, sizeof kept);
        const wide_lanes::U8 after_space =
            kept & reinterpret_cast<wide_lanes::U8>(wide_loose_ascii_spaces(load(at + g - 1)));
        std::memcpy(run.starts + g, &after_space, sizeof after_space);
    }
}

HANGUL_WIDE_TARGET inline void wide_utf8_compare(const std::uint8_t* kept_hashes,
                                                 const std::uint8_t* start_hashes, Utf8Masks& masks)
{
    using wide_lanes::bits;
    using wide_lanes::load;
    for (std::size_t g = 0; g < BLOCK; g += 32) {
        const std::uint8_t* h = kept_hashes + g;
        const wide_lanes::U8 here = load(h);
        const wide_lanes::M8 same =
            wide_same_hash_at<3>(h, here) |
            wide_same_hash_at<4, 7, 10, 13, 16, 19, 22, 25>(start_hashes + g, here);
        masks.equal |= std::uint64_t{bits(same)} << g;
        masks.equal_after[0] |= std::uint64_t{bits(wide_same_hash_at<6>(h, here))} << g;
        masks.equal_after[1] |= std::uint64_t{bits(wide_same_hash_at<9>(h, here))} << g;
        masks.equal_after[2] |= std::uint64_t{bits(wide_same_hash_at<12>(h, here))} << g;
    }
}
#endif

// The flags from the masks: a lead whose hash recurs, or one that needs what
// lies outside the compared distances: a rest of nine or more syllables
// (within a stretch, syllables lie three bytes apart), or a stretch end
// within 24 bytes where whitespace other than one ASCII byte before a lead
// follows. The rests are worked out in 64 bits, and the ends' doubling only
// where there are such ends: on 2,000,000 code units of transcript-like
// Korean as UTF-8 the filter ran 7% fewer instructions so than in 128 bits
// throughout, and took 7.23-7.29 ms against 7.32-7.37 ms, best of 300 calls
// interleaved in one process, four times here.
inline std::uint64_t utf8_flags(const Utf8Masks& m)
{
    // Rests of 4, 6, 8 and 9 syllables or more: leads three bytes apart from
    // p on, for the block's 64 positions, from pairs of leads: on 2,000,000
    // code units of transcript-like Korean as UTF-8 the filter took
    // 3.10-3.11 ms so and 3.18-3.24 ms from the leads one by one, best of
    // 300 calls in three interleaved rounds here, with about as many
    // instructions.
    const Wide pairs = m.leads & (m.leads >> 3);
    const auto pairs_at = [pairs](unsigned k) { return static_cast<std::uint64_t>(pairs >> k); };
    const std::uint64_t four = pairs_at(0) & pairs_at(6);
    const std::uint64_t six = four & pairs_at(12);
    const std::uint64_t eight = six & pairs_at(18);
    const std::uint64_t long_rest = eight & static_cast<std::uint64_t>(m.leads >> 24);
    const std::uint64_t equal =
        m.equal | (m.equal_after[0] & four) | (m.equal_after[1] & six) | (m.equal_after[2] & eight);
    // The positions with an untested end 1 to 24 bytes ahead, by doubling,
    // which is left out where the block has no such end (about nine blocks
    // in ten of transcript-like Korean).
    const Wide untested = m.untested_ends >> 1;
    std::uint64_t near_untested = 0;
    if (untested != 0) {
        const Wide e2 = untested | (untested >> 1);
        const Wide e4 = e2 | (e2 >> 2);
        const Wide e8 = e4 | (e4 >> 4);
        near_untested = static_cast<std::uint64_t>(e8 | (e8 >> 8) | (e8 >> 16));
    }
    return static_cast<std::uint64_t>(m.leads) & (equal | long_rest | near_untested);
}

// The flags of a classified run's `count` blocks, with `compare` in the
// lanes of the caller; compares no hashes in a block that holds no lead.
template <auto compare>
inline void utf8_run_flags(const Utf8Run& run, std::size_t count, std::uint64_t* flags)
{
    for (std::size_t i = 0; i < count; ++i) {
        Utf8Masks masks = utf8_block_masks(run, i);
        flags[i] = 0;
        if (static_cast<std::uint64_t>(masks.leads) != 0) {
            compare(run.kept + i * BLOCK, run.starts + i * BLOCK, masks);
            flags[i] = utf8_flags(masks);
        }
    }
}

// Needs x >= 3, count <= UTF8_RUN and x + 64 * (count - 1) + UTF8_READ <=
// size.
void utf8_blocks(const unsigned char* s, std::size_t x, std::size_t count, std::uint64_t* flags)
{
    Utf8Run run;
    utf8_classify(s + x, count * BLOCK + UTF8_AHEAD, run);
    utf8_run_flags<utf8_compare>(run, count, flags);
}

#if defined(HANGUL_WIDE_LANES)
// Flattened: GCC inlines the thirty-two-byte compare, which needs AVX2, only
// into a caller that has it, and left alone it calls the compare once a
// block from utf8_run_flags.
HANGUL_WIDE_TARGET __attribute__((flatten)) void
utf8_blocks_wide(const unsigned char* s, std::size_t x, std::size_t count, std::uint64_t* flags)
{
    Utf8Run run;
    wide_utf8_classify(s + x, count * BLOCK + UTF8_AHEAD, run);
    utf8_run_flags<wide_utf8_compare>(run, count, flags);
}
#endif

// One of the three bytes from `from` of the `n` bytes at `s` could lead a
// syllable.
inline bool utf8_lead_within_three(const unsigned char* s, std::size_t n, std::size_t from)
{
    for (std::size_t i = from; i < from + 3 && i < n; ++i)
        if (is_syllable_lead_byte(s[i]))
            return true;
    return false;
}

// --- The exact rule --------------------------------------------------------

// The exact rule is compiled once per encoding (encoded_views.h). next()
// asks it about every vector flag it hands on: on 2,000,000 code units of
// transcript-like Korean the vector code flags 99,000 positions in UTF-16
// and 53,000 in UTF-8, of which the rule keeps 43,000.

// The rule at p, a syllable: a second occurrence of some unit from p, of
// shortest_unit syllables or more, must start back to back, inside the rest
// of p's stretch, or (when `spaced`) for the unit that is the whole rest, at
// the start of the next stretch after whitespace.
// `after` keeps the end of the whitespace after the last stretch end asked
// about: the positions of one stretch all pass over the same run of it, and
// each is read once however long it is.
template <typename View>
bool exact_flag(const View& text, std::size_t p, bool spaced, std::size_t shortest_unit,
                WhitespaceAfter& after)
{
    constexpr std::size_t width = View::width;
    // The rest of p's stretch, [p, end), of `rest` syllables.
    std::size_t rest = 1;
    while (text.syllable_at(p + rest * width)) {
        if (++rest > RepeatCandidates::EXACT_REST_LIMIT) {
            count_work(WorkStage::prefilter, rest);
            return true;
        }
    }
    count_work(WorkStage::prefilter, 2 * rest);
    const std::size_t end = p + rest * width;
    // Back to back, a unit of d syllables: both occurrences fit in the rest.
    for (std::size_t d = shortest_unit; 2 * d <= rest; ++d) {
        if (text.same_syllable(p, p + d * width))
            return true;
    }
    if (!spaced || rest < shortest_unit)
        return false;
    // After whitespace: the next stretch starts with the whole rest (code
    // units equal to a syllable's are that syllable).
    if (after.from != end) {
        after.from = end;
        after.to = text.skip_whitespace(end);
        count_work(WorkStage::prefilter, 1 + (after.to - end));
    }
    const std::size_t next = after.to;
    if (next == end || next + (end - p) > text.n)
        return false;
    for (std::size_t i = 0; i < rest; ++i) {
        if (!text.same_syllable(p + i * width, next + i * width))
            return false;
    }
    return true;
}

} // namespace

bool RepeatCandidates::flagged(std::size_t p) const
{
    if (!text_.syllable_at(p))
        return false;
    if (text_.is_utf8())
        return exact_flag(Utf8View(text_), p, spaced_, shortest_unit_, whitespace_after_);
    return exact_flag(Utf16View(text_), p, spaced_, shortest_unit_, whitespace_after_);
}

std::uint64_t RepeatCandidates::block_scalar(std::size_t x) const
{
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < BLOCK && x + i < text_.size(); ++i)
        if (flagged(x + i))
            bits |= std::uint64_t{1} << i;
    return bits;
}

std::size_t RepeatCandidates::blocks(std::size_t x, std::span<std::uint64_t> flags,
                                     [[maybe_unused]] Lanes lanes) const
{
    const std::size_t n = text_.size();
    // The blocks from x that lie far enough from both ends of the text.
    std::size_t count = 0;
    if (text_.is_utf8()) {
        if (x > 0 && x + UTF8_READ <= n)
            count = std::min({flags.size(), UTF8_RUN, (n - x - UTF8_READ) / BLOCK + 1});
    } else if (x + BLOCK + UTF16_AHEAD + UTF16_DISTANCE <= n) {
        count = std::min(flags.size(), (n - x - UTF16_AHEAD - UTF16_DISTANCE) / BLOCK);
    }
    if (count == 0) {
        flags[0] = block_scalar(x);
        return 1;
    }
#if defined(HANGUL_WIDE_LANES)
    if (wide_ && lanes == Lanes::widest) {
        if (text_.is_utf8())
            utf8_blocks_wide(text_.utf8_data(), x, count, flags.data());
        else
            utf16_blocks_wide(text_.utf16_data(), x, count, flags.data());
        return count;
    }
#endif
    if (text_.is_utf8())
        utf8_blocks(text_.utf8_data(), x, count, flags.data());
    else
        utf16_blocks(text_.utf16_data(), x, count, flags.data());
    return count;
}

RepeatCandidates::RepeatCandidates(const EncodedText& text, const PassRules& rules, bool vector)
    : text_(text)
    , spaced_(rules.whitespace_between)
    , shortest_unit_(rules.shortest_unit)
    , vector_(vector)
    , wide_(vector && wide_lanes_available())
{
}

std::size_t RepeatCandidates::next(std::size_t from)
{
    return find<true>(from);
}

std::size_t RepeatCandidates::next_unchecked(std::size_t from)
{
    return find<false>(from);
}

template <bool check> std::size_t RepeatCandidates::find(std::size_t from)
{
    const std::size_t n = text_.size();
    while (from < n) {
        const std::size_t x = from - from % BLOCK;
        if (x < window_at_ || x >= window_at_ + window_blocks_ * BLOCK) {
            // Text without syllables is passed over by the plain search,
            // which is cheaper than working out flags. Right after a block
            // with flags the text is taken to go on in Korean, and the search
            // is left out: on 2,000,000 code units of transcript-like Korean
            // the filter took 1.90 ms so and 1.97 ms with it, best of 20 runs
            // here. So it is in UTF-8 where a lead byte comes right away:
            // 2.0 million instructions fewer a call of 48 million, and with
            // the byte shift of kept_hash 8.66 ms against 8.87 ms, best of
            // 300 calls interleaved in one process (in UTF-16 the same look
            // at one code unit took 2.5% fewer instructions but 3% more
            // time, best of 600 calls).
            const bool korean =
                (window_blocks_ != 0 && window_at_ + window_blocks_ * BLOCK == x &&
                 window_[window_blocks_ - 1] != 0) ||
                (text_.is_utf8() && utf8_lead_within_three(text_.utf8_data(), n, from));
            const std::size_t syllable = korean ? from : text_.find_syllable(from);
            count_work(WorkStage::prefilter, 1 + (std::min(syllable, n) - from));
            if (syllable >= n)
                return n;
            if (syllable >= x + BLOCK) {
                from = syllable;
                continue;
            }
            window_blocks_ = vector_ ? blocks(x, window_) : (window_[0] = block_scalar(x), 1);
            window_at_ = x;
            count_work(WorkStage::prefilter, window_blocks_ * BLOCK);
        }
        const std::size_t at = (x - window_at_) / BLOCK;
        std::uint64_t bits = window_[at] & (~std::uint64_t{0} << (from - x));
        // The vector flags are a superset: each one is checked by the
        // exact rule, unless the caller's own work at it does as much.
        for (; bits != 0; bits &= bits - 1) {
            const std::size_t p = x + static_cast<std::size_t>(__builtin_ctzll(bits));
            if (!check || !vector_ || flagged(p))
                return p;
        }
        from = x + BLOCK;
    }
    return n;
}

} // namespace quintara::hangul
