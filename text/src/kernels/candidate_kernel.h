// The candidate prefilter's kernel, written once over a lane-traits type L
// and compiled for each instruction set by kernel_sse2.cpp,
// kernel_avx2.cpp and kernel_neon.cpp. L gives the width of a vector in
// bytes (L::BYTES) and 16-bit lanes (L::UNITS), the vector types U8 and U16
// and their masks M8 and M16 (GCC/Clang vector extensions, so that
// arithmetic and comparisons are plain operators), load(), and bits(),
// which turns a mask into one bit per lane. What the flags mean is said in
// repeat_candidates.h; the lane-free part is candidate_masks.h.
//
// Every function here is a template over L, so each instruction set's
// instantiations are its own, compiled with its own target.
#pragma once

#include "kernels/candidate_masks.h"
#include "kernels/lane_classes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quintara::hangul::kernels {

// --- UTF-16 --------------------------------------------------------------

// U+0000 to U+0020 and U+0080 to U+3000: the whitespace class and some more,
// no syllables among them. Two ranges cost less than the class's own four
// pieces, and what they add flags more, never less.
template <typename L> inline typename L::M16 loose_space_units(typename L::U16 v)
{
    return (v <= std::uint16_t{0x20}) | ((v - std::uint16_t{0x80}) <= std::uint16_t{0x3000 - 0x80});
}

// The bits of `classify` for the `count` code units at `at`, a multiple of
// L::UNITS up to 64: two vectors to a mask where they fit.
template <typename L, typename L::M16 (*classify)(typename L::U16)>
inline std::uint64_t unit_bits(const char16_t* at, std::size_t count)
{
    std::uint64_t out = 0;
    std::size_t k = 0;
    for (; k + 2 * L::UNITS <= count; k += 2 * L::UNITS)
        out |=
            std::uint64_t{L::bits(classify(L::load(at + k)), classify(L::load(at + k + L::UNITS)))}
            << k;
    if (k < count)
        out |= std::uint64_t{L::bits(classify(L::load(at + k)))} << k;
    return out;
}

// The masks of the block at x; stops early where the block holds no
// syllable. Needs x + UTF16_READ <= size.
template <typename L> inline Utf16Masks utf16_masks(const char16_t* s, std::size_t x)
{
    using M16 = typename L::M16;
    using U16 = typename L::U16;
    Utf16Masks masks;
    masks.syllables = unit_bits<L, syllable_units<L>>(s + x, BLOCK);
    if (masks.syllables == 0)
        return masks;
    for (std::size_t g = 0; g < BLOCK; g += 2 * L::UNITS) {
        const U16 a = L::load(s + x + g);
        const U16 b = L::load(s + x + g + L::UNITS);
        masks.spaces |= std::uint64_t{L::bits(loose_space_units<L>(a), loose_space_units<L>(b))}
                        << g;
        M16 ea = {};
        M16 eb = {};
        for (std::size_t d = 1; d <= UTF16_DISTANCE; ++d) {
            ea |= a == L::load(s + x + g + d);
            eb |= b == L::load(s + x + g + L::UNITS + d);
        }
        masks.equal |= std::uint64_t{L::bits(ea, eb)} << g;
    }
    masks.syllables_ahead = unit_bits<L, syllable_units<L>>(s + x + BLOCK, UTF16_AHEAD);
    masks.spaces_ahead = unit_bits<L, loose_space_units<L>>(s + x + BLOCK, UTF16_AHEAD);
    return masks;
}

// The flags of `count` blocks from x, in one call, which leaves the
// kernel's constants in registers from one block to the next. Needs
// x + 64 * (count - 1) + UTF16_READ <= size.
template <typename L>
void utf16_blocks(const char16_t* s, std::size_t x, std::size_t count, std::uint64_t* flags)
{
    for (std::size_t i = 0; i < count; ++i, x += BLOCK) {
        const Utf16Masks masks = utf16_masks<L>(s, x);
        flags[i] = masks.syllables == 0 ? 0 : utf16_flags(masks);
    }
}

// --- UTF-8 ---------------------------------------------------------------

// Bytes U+0000 to U+0020: the ASCII whitespace and more.
template <typename L> inline typename L::M8 loose_ascii_spaces(typename L::U8 v)
{
    return v <= std::uint8_t{0x20};
}

// Bytes that may stand in a run of whitespace, or start one after a
// syllable, are those up to 0x20 and every byte from 0x80 that does not lead
// a syllable (continuation bytes, and the leads of every other code point of
// two bytes or more, the other whitespace code points among them). No ASCII
// letter, digit or punctuation mark is among them. This is the class's
// complement, the bytes that can not: one signed comparison takes every
// byte above 0x20 and below 0x80; `lead` is syllable_lead_bytes(v), whose
// bytes are all among those it leaves out, so an exclusive or puts them in.
// What the class takes beyond whitespace only makes a run longer, which
// flags more, never less. The complement is what the kernel keeps: its
// comparison is one instruction where the class's own is two on x86-64,
// and it leaves the untested ends to "and not", which every instruction set
// has.
template <typename L> inline typename L::M8 non_run_spaces(typename L::U8 v, typename L::M8 lead)
{
    return (reinterpret_cast<typename L::M8>(v) > std::int8_t{0x20}) ^ lead;
}

// The classes of the L::BYTES bytes at `at` + g of a run (their bits from
// the run's byte k), and the copy for the comparisons after whitespace (see
// utf8_compare) of the bytes two on, each kept by the class of the byte
// here, which spares classifying the bytes two before; reads three bytes
// before them and two after them. The untested ends are classified here,
// with the bytes three before and one after at hand as vectors, which takes
// fewer instructions than working them out from the classes' bits (the
// filter benchmark, run_text_bench, on transcript-like Korean as UTF-8).
// Returns the untested ends.
template <typename L>
inline typename L::M8 utf8_classify_vector(const unsigned char* at, std::size_t g, std::size_t k,
                                           Utf8Run& run)
{
    using M8 = typename L::M8;
    using U8 = typename L::U8;
    const U8 b0 = L::load(at + g);
    const U8 b1 = L::load(at + g + 1);
    const M8 lead = syllable_lead_bytes<L>(b0);
    const M8 ascii = loose_ascii_spaces<L>(b0);
    const M8 non_spaces = non_run_spaces<L>(b0, lead);
    // A byte after a syllable that may stand in a run of whitespace, other
    // than an ASCII one before a lead: `ascii` lies within the run spaces,
    // so the exclusive or with the complement leaves it out where a lead
    // follows.
    const M8 untested = syllable_lead_bytes<L>(L::load(at + g - 3)) &
                        ~(non_spaces ^ (ascii & syllable_lead_bytes<L>(b1)));
    store_class_bits(run.leads, k, L::bits(lead));
    store_class_bits(run.untested_ends, k, L::bits(untested));
    store_class_bits(run.non_spaces, k, L::bits(non_spaces));
    const U8 after_space = L::load(at + g + 2) & reinterpret_cast<U8>(ascii);
    std::memcpy(run.seconds_after_space + g + 2, &after_space, sizeof after_space);
    return untested;
}

// The classes of the first `bytes` bytes (a multiple of L::BYTES) of a run
// at `at`, two vectors a turn, with the class bits' byte k counted beside
// the text's byte g, which GCC otherwise works out anew from g for each
// vector (the filter alone by callgrind instruction counts,
// bench/README.md). Returns whether any byte is an untested end, so that a
// run without one (most runs of transcript-like Korean) is not looked at
// block by block for them.
template <typename L>
inline bool utf8_classify(const unsigned char* at, std::size_t bytes, Utf8Run& run)
{
    using M8 = typename L::M8;
    constexpr std::size_t step = 2 * L::BYTES;
    std::size_t g = 0;
    std::size_t k = 0;
    M8 untested = {};
    for (; g + step <= bytes; g += step, k += step / 8) {
        untested |= utf8_classify_vector<L>(at, g, k, run);
        untested |= utf8_classify_vector<L>(at, g + L::BYTES, k + L::BYTES / 8, run);
    }
    if (g < bytes)
        untested |= utf8_classify_vector<L>(at, g, k, run);
    return L::any(untested);
}

// The lanes p (of the vector at `at`) whose syllable's second and third
// bytes, `second` and `third`, recur d bytes on, for each of the distances
// d, the second byte there read from `seconds` (the text itself, or its copy
// that holds only the second bytes of code points right after a byte up to
// 0x20).
template <typename L, std::size_t... d>
inline typename L::M8 same_at(const unsigned char* at, const std::uint8_t* seconds,
                              typename L::U8 second, typename L::U8 third)
{
    return (((second == L::load(seconds + 1 + d)) & (third == L::load(at + 2 + d))) | ...);
}

// A position is flagged when its syllable recurs at a compared distance, or
// when what it needs lies outside the compared distances (see
// utf8_compared_flags and utf8_untested_flags).
// Two syllables are taken to be equal when their second and third bytes
// are: the two bytes compared raw at a distance, each lane's results for
// both combined, which turns down all but about one pair in 4,000 of
// different syllables (those that differ in their lead byte alone, where the
// exact rule then turns them down), with nothing worked out beforehand. Every
// flag of the exact rule is among these: equal syllables have equal bytes,
// and the lead bytes EA to ED all stand for syllables, which flags more
// rather than less.
//
// The compared distances, in bytes: 3a (a = 1, 2) reach a second
// occurrence back to back of a unit of a syllables, which must fit in a rest
// of 2a; 3r + 1 (r = 1 .. 4) the start of the next stretch after a rest of r
// syllables and one byte of whitespace. Each is compared only where it can
// hold a second occurrence: 3r + 1 with the second bytes of code points
// right after a byte up to 0x20, and 6 where the rest holds four syllables
// (utf8_compared_flags); a rest of LONG_REST or more is flagged without
// them.
// Compared everywhere, they would meet other syllables of the text, and the
// flags that the exact rule turns down cost the scan more than the copy
// saves (the filter alone by callgrind instruction counts on
// transcript-like Korean, bench/README.md).
template <typename L>
inline void utf8_compare(const unsigned char* at, const std::uint8_t* seconds_after_space,
                         Utf8Masks& masks)
{
    using M8 = typename L::M8;
    using U8 = typename L::U8;
    for (std::size_t g = 0; g < BLOCK; g += L::BYTES) {
        const U8 second = L::load(at + g + 1);
        const U8 third = L::load(at + g + 2);
        const M8 same = same_at<L, 3>(at + g, at + g, second, third) |
                        same_at<L, 4, 7, 10, 13>(at + g, seconds_after_space + g, second, third);
        static_assert(LONG_REST == 5);
        masks.equal |= std::uint64_t{L::bits(same)} << g;
        masks.equal_after_two |=
            std::uint64_t{L::bits(same_at<L, 6>(at + g, at + g, second, third))} << g;
    }
}

// A vector of 64-bit words as wide as L's vectors.
template <std::size_t Bytes> struct WordVector;
template <> struct WordVector<16> {
    using type = std::uint64_t __attribute__((vector_size(16)));
};
template <> struct WordVector<32> {
    using type = std::uint64_t __attribute__((vector_size(32)));
};

// Leaves out of a run's untested ends those that the judging of the ends
// turns down by the two bytes after them (see utf8_untested_flags): an end
// is kept where a byte that may stand in a run of whitespace follows, and
// then another or a lead. That leaves out an end before a Latin word
// (whitespace, then an ASCII letter) or before a line of digits after a
// blank line. In valid UTF-8 an end that is not ASCII starts a code point
// of two bytes or more, whose next byte is one of those. Worked out on the
// class bits, 64 bytes a word and a vector of words at a time, only for
// the runs whose classes hold an end at all (none of transcript-like
// Korean), where the classes' vectors would pay for it in every run; most
// runs of subtitles and of text with Latin words then hold none and skip the
// ends' loop (the filter alone by callgrind instruction counts,
// bench/README.md). Of the ends after the last block, only those within
// NEAR_END bytes of its positions are kept. Returns whether any end is
// left.
template <typename L> inline bool utf8_drop_turned_down_ends(Utf8Run& run, std::size_t count)
{
    static_assert(NEAR_END + 2 <= 32 && UTF8_AHEAD >= NEAR_END + 2);
    // The bits of a class from byte 8 * `at`, and the two after them.
    const auto load = [](const std::uint8_t* classes, std::size_t at, std::uint64_t& bits,
                         std::uint64_t& after) {
        std::memcpy(&bits, classes + at, sizeof bits);
        std::uint8_t next;
        std::memcpy(&next, classes + at + 8, 1);
        bits = little_endian(bits);
        after = next;
    };
    // The ends kept of `ends`, whose byte j is the byte at `at` + j: the
    // byte after each may stand in a run of whitespace, and the one after
    // that too or leads a syllable.
    const auto kept = [&run, &load](std::uint64_t ends, std::size_t at) {
        std::uint64_t non_spaces;
        std::uint64_t non_spaces_after;
        std::uint64_t leads;
        std::uint64_t leads_after;
        load(run.non_spaces, at, non_spaces, non_spaces_after);
        load(run.leads, at, leads, leads_after);
        const std::uint64_t non_spaces_1 = (non_spaces >> 1) | (non_spaces_after << 63);
        const std::uint64_t non_spaces_2 = (non_spaces >> 2) | (non_spaces_after << 62);
        const std::uint64_t leads_2 = (leads >> 2) | (leads_after << 62);
        return ends & ~non_spaces_1 & (~non_spaces_2 | leads_2);
    };
    std::uint64_t left = 0;
    std::size_t w = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // A vector's worth of words at a time, the same steps lane by lane.
        using U64 = typename WordVector<L::BYTES>::type;
        constexpr std::size_t words = L::BYTES / 8;
        U64 vector_left = {};
        for (; w + words <= count; w += words) {
            U64 non_spaces;
            U64 non_spaces_after;
            U64 leads;
            U64 leads_after;
            U64 ends;
            std::memcpy(&non_spaces, run.non_spaces + 8 * w, sizeof non_spaces);
            std::memcpy(&non_spaces_after, run.non_spaces + 8 * w + 8, sizeof non_spaces_after);
            std::memcpy(&leads, run.leads + 8 * w, sizeof leads);
            std::memcpy(&leads_after, run.leads + 8 * w + 8, sizeof leads_after);
            std::memcpy(&ends, run.untested_ends + 8 * w, sizeof ends);
            const U64 non_spaces_1 = (non_spaces >> 1) | (non_spaces_after << 63);
            const U64 non_spaces_2 = (non_spaces >> 2) | (non_spaces_after << 62);
            const U64 leads_2 = (leads >> 2) | (leads_after << 62);
            ends &= ~non_spaces_1 & (~non_spaces_2 | leads_2);
            vector_left |= ends;
            std::memcpy(run.untested_ends + 8 * w, &ends, sizeof ends);
        }
        for (std::size_t k = 0; k < words; ++k)
            left |= vector_left[k];
    }
    for (; w < count; ++w) {
        std::uint64_t ends;
        std::memcpy(&ends, run.untested_ends + 8 * w, sizeof ends);
        ends = kept(little_endian(ends), 8 * w);
        left |= ends;
        ends = little_endian(ends);
        std::memcpy(run.untested_ends + 8 * w, &ends, sizeof ends);
    }
    // The ends after the last block, bytes 64 to 64 + NEAR_END - 1 of it,
    // whose classes are the run's last UTF8_AHEAD bytes.
    std::uint32_t ends32;
    std::memcpy(&ends32, run.untested_ends + 8 * count, sizeof ends32);
    std::uint32_t non_spaces;
    std::uint32_t leads;
    std::memcpy(&non_spaces, run.non_spaces + 8 * count, sizeof non_spaces);
    std::memcpy(&leads, run.leads + 8 * count, sizeof leads);
    non_spaces = little_endian(non_spaces);
    leads = little_endian(leads);
    ends32 = little_endian(ends32) & ((std::uint32_t{1} << NEAR_END) - 1) & ~(non_spaces >> 1) &
             (~(non_spaces >> 2) | (leads >> 2));
    left |= ends32;
    ends32 = little_endian(ends32);
    std::memcpy(run.untested_ends + 8 * count, &ends32, sizeof ends32);
    return left != 0;
}

// The flags of `count` blocks from x, count <= RUN_BLOCKS: the run's bytes
// classified first, then each block's syllables compared, none in a block
// that holds no lead, and last the untested ends of the blocks that have
// any. Each step is a loop of its own, so that the comparisons' loop keeps
// what it needs in registers where GCC, with the ends' judging inside it,
// moved its values through the stack (the filter alone by callgrind
// instruction counts, bench/README.md). Needs x >= 3 and
// x + 64 * (count - 1) + UTF8_READ <= size.
template <typename L, bool judge_space_runs>
void utf8_run_flags(const unsigned char* s, std::size_t x, std::size_t count, std::uint64_t* flags)
{
    Utf8Run run;
    bool untested = utf8_classify<L>(s + x, count * BLOCK + UTF8_AHEAD, run);
    if constexpr (judge_space_runs) {
        if (untested)
            untested = utf8_drop_turned_down_ends<L>(run, count);
    }
    for (std::size_t i = 0; i < count; ++i) {
        Utf8Masks masks;
        masks.leads = utf8_class_bits(run.leads, i);
        std::uint64_t block_flags = 0;
        if (static_cast<std::uint64_t>(masks.leads) != 0) {
            utf8_compare<L>(s + x + i * BLOCK, run.seconds_after_space + i * BLOCK, masks);
            block_flags = utf8_compared_flags(masks);
        }
        flags[i] = block_flags;
    }
    for (std::size_t i = 0; untested && i < count; ++i) {
        // Only the ends within NEAR_END bytes of the block's positions.
        const Wide untested_ends =
            utf8_class_bits(run.untested_ends, i) & ((Wide{1} << (BLOCK + NEAR_END)) - 1);
        if (untested_ends != 0)
            flags[i] |= utf8_untested_flags<judge_space_runs>(
                utf8_class_bits(run.leads, i),
                ~utf8_class_bits(run.non_spaces, i) & ((Wide{1} << UTF8_CLASSIFIED) - 1),
                untested_ends);
    }
}

// The same, the setting chosen once per run of blocks, so that the loop
// over the blocks holds no test of it.
template <typename L>
void utf8_blocks(const unsigned char* s, std::size_t x, std::size_t count, std::uint64_t* flags,
                 bool judge_space_runs)
{
    if (judge_space_runs)
        utf8_run_flags<L, true>(s, x, count, flags);
    else
        utf8_run_flags<L, false>(s, x, count, flags);
}

} // namespace quintara::hangul::kernels
