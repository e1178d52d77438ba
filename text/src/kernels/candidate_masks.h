// The candidate prefilter's masks and the flags worked out from them: the
// part of the candidate kernel (candidate_kernel.h) that is the same in
// every instruction set, and the bounds within which its callers may run
// it. Bit i of a block's masks stands for the code unit x + i.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quintara::hangul::kernels {

using Wide = unsigned __int128;

constexpr std::size_t BLOCK = 64;
// The most blocks a kernel works out in one call in UTF-8 (a window of
// RepeatCandidates::next()).
constexpr std::size_t RUN_BLOCKS = 16;
// In UTF-8, the shortest rest (in syllables) flagged without a comparison.
// Shorter rests need the syllables compared at 3a (2a <= rest) and 3r + 1
// (r = rest) bytes, four distances and one more for a = 2. Rests of five
// hold two occurrences back to back only in repeated text, and a fifth
// distance, 16, costs every block more than the literal checks of the flags
// it spares on the filter's inputs; a shorter bound would flag the start of
// every word of four syllables (the filter alone by callgrind instruction
// counts, bench/README.md).
constexpr std::size_t LONG_REST = 5;

// --- UTF-16 --------------------------------------------------------------

// Enough for a second occurrence after a word of up to five syllables and
// one whitespace code unit. Each distance compared costs the kernel of every
// block, which the filter benchmark (run_text_bench) shows on
// transcript-like Korean.
constexpr std::size_t UTF16_DISTANCE = 6;
// The code units after a block whose classes its positions need.
constexpr std::size_t UTF16_AHEAD = 16;
// A block at x needs x + UTF16_READ <= size.
constexpr std::size_t UTF16_READ = BLOCK + UTF16_AHEAD + UTF16_DISTANCE;

// What the kernel finds in the block of 64 code units at x and in the
// UTF16_AHEAD units after it.
struct Utf16Masks {
    std::uint64_t syllables = 0;
    std::uint64_t spaces = 0;
    // The code unit recurs 1 to UTF16_DISTANCE units further on.
    std::uint64_t equal = 0;
    std::uint64_t syllables_ahead = 0;
    std::uint64_t spaces_ahead = 0;
};

// The flags from the masks: a syllable whose code unit recurs, or whose
// range (the rest, the whitespace after it and the next syllable) reaches
// beyond the compared distances.
inline std::uint64_t utf16_flags(const Utf16Masks& m)
{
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
    static_assert(UTF16_DISTANCE == 6);
    const Wide e1 = ((Wide{ends_ahead} << BLOCK) | ends) >> 1;
    const Wide e2 = e1 | (e1 >> 1);
    const Wide e4 = e2 | (e2 >> 2);
    const auto ended = static_cast<std::uint64_t>(e4 | (e2 >> 4));
    return m.syllables & (m.equal | ~ended);
}

// --- UTF-8 ---------------------------------------------------------------

// Bytes classified from a block's start: the block and what its positions
// look at ahead (15 bytes at most, see the kernel's compare); the classes
// read two bytes beyond them and three bytes before the block. A run of
// blocks at x needs x >= 3 and its last block at y needs y + UTF8_READ <=
// size.
constexpr std::size_t UTF8_CLASSIFIED = 96;
constexpr std::size_t UTF8_READ = UTF8_CLASSIFIED + 2;
// A block's classified bytes run on into the next block's, so a run of
// blocks classifies its bytes once, all of them before the
// comparisons, which the filter benchmark (run_text_bench) shows on
// transcript-like Korean as UTF-8.
constexpr std::size_t UTF8_AHEAD = UTF8_CLASSIFIED - BLOCK;

// What the kernel finds in the UTF8_CLASSIFIED bytes from a block's start
// for its comparisons: the leads, then, for the block's 64 bytes, which
// syllables recur.
struct Utf8Masks {
    Wide leads = 0;
    // The syllable led by the byte recurs (by its second and third bytes)
    // one syllable on, or at the start of a stretch 3r + 1 bytes on.
    std::uint64_t equal = 0;
    // It recurs 6 bytes on: a second occurrence of a unit of two
    // syllables, once the rest holds four.
    std::uint64_t equal_after_two = 0;
};

// The classes of the bytes of a run of up to RUN_BLOCKS blocks and of the
// UTF8_AHEAD bytes after it, bit j of byte k for the byte at 8k + j, and a
// copy of the bytes that keeps each one two bytes after a byte up to 0x20
// (the second byte of a code point right after it) and is 0 elsewhere,
// from the run's third byte to two bytes past its classified ones (its
// first two bytes are never read).
struct Utf8Run {
    static constexpr std::size_t BYTES = RUN_BLOCKS * BLOCK + UTF8_AHEAD;
    // The classes hold four bytes more than are classified, so that the
    // word after the last block's can be loaded whole (its bits past the
    // classified ones are never used).
    std::uint8_t leads[BYTES / 8 + 4];
    std::uint8_t untested_ends[BYTES / 8 + 4];
    // The complement of the bytes that may stand in a run of whitespace
    // (see utf8_untested_flags).
    std::uint8_t non_spaces[BYTES / 8 + 4];
    alignas(32) std::uint8_t seconds_after_space[BYTES + 2];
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

// Stores the bits of one vector's class mask for the bytes from 8 * `at`
// of the run.
template <typename Bits>
inline void store_class_bits(std::uint8_t* classes, std::size_t at, Bits bits)
{
    bits = little_endian(bits);
    std::memcpy(classes + at, &bits, sizeof bits);
}

// The UTF8_CLASSIFIED bits of a class from the byte at 64i, loaded whole
// rather than put together from the lanes' words, which takes fewer
// instructions (the filter benchmark, run_text_bench, on transcript-like
// Korean as UTF-8).
inline Wide utf8_class_bits(const std::uint8_t* classes, std::size_t i)
{
    static_assert(UTF8_CLASSIFIED == 96);
    std::uint64_t low;
    std::uint32_t high;
    std::memcpy(&low, classes + i * 8, sizeof low);
    std::memcpy(&high, classes + i * 8 + 8, sizeof high);
    return (Wide{little_endian(high)} << 64) | little_endian(low);
}

// The untested ends of the masks after which a second occurrence can start:
// where the run of whitespace bytes from the end reaches a lead within
// SPACE_RUN_REACH bytes, or is longer than that. An end before a letter, a digit or
// a punctuation mark is left out: nothing but a syllable after the
// whitespace can start an occurrence. The reach is found by doubling over
// the runs' bytes, from the leads down, so that runs up to 8 bytes ("\r\n",
// blank lines, a few spaces, wide spaces) are judged by what ends them.
// Without it, every syllable up to eight before a Latin word or a blank line
// is a flag: the filter benchmark (run_text_bench) with and without
// --no-judged-space-runs shows what it spares on subtitles_srt_utf8 and
// korean_english_utf8.
constexpr std::size_t SPACE_RUN_REACH = 8;

// The bits of `untested_ends` kept by that rule, for one 64-bit window of
// the masks: a bit looks at most SPACE_RUN_REACH + 1 bits above it.
inline std::uint64_t utf8_untested_ends(std::uint64_t leads, std::uint64_t spaces,
                                        std::uint64_t untested_ends)
{
    static_assert(SPACE_RUN_REACH == 8);
    const std::uint64_t w = spaces;
    // Whitespace bytes right before a lead.
    std::uint64_t reach = w & (leads >> 1);
    // Runs of whitespace bytes of at least 2, 4 and 8 from a byte.
    const std::uint64_t w2 = w & (w >> 1);
    const std::uint64_t w4 = w2 & (w2 >> 2);
    const std::uint64_t w8 = w4 & (w4 >> 4);
    // The bytes from which whitespace bytes alone lead to a lead within 2,
    // 4 and 8.
    reach |= w & (reach >> 1);
    reach |= w2 & (reach >> 2);
    reach |= w4 & (reach >> 4);
    return untested_ends & (reach | w8);
}

// The positions of one 64-bit window of the masks with an untested end 1 to
// NEAR_END bytes ahead (a rest below LONG_REST syllables ends within 12),
// by doubling: right for the window's low 32 bits, which look at most
// NEAR_END + SPACE_RUN_REACH + 1 bits above them, all within the window and
// within the classified bytes.
constexpr std::size_t NEAR_END = 16;

template <bool judge_space_runs>
inline std::uint64_t utf8_near_untested(std::uint64_t leads, std::uint64_t spaces,
                                        std::uint64_t untested_ends)
{
    static_assert(NEAR_END == 16 && 3 * (LONG_REST - 1) < NEAR_END);
    static_assert(32 + NEAR_END + SPACE_RUN_REACH + 1 <= 64);
    static_assert(BLOCK + NEAR_END + SPACE_RUN_REACH + 1 <= UTF8_CLASSIFIED);
    std::uint64_t untested = untested_ends;
    if constexpr (judge_space_runs)
        untested = utf8_untested_ends(leads, spaces, untested);
    untested >>= 1;
    const std::uint64_t e2 = untested | (untested >> 1);
    const std::uint64_t e4 = e2 | (e2 >> 2);
    const std::uint64_t e8 = e4 | (e4 >> 4);
    return e8 | (e8 >> 8);
}

// Bits k to k + 63 of a class whose block's word is `low` and the word
// after it `high`, k = 1 .. 63: one double shift on x86-64, which GCC emits
// for the shift of the two words as one 128-bit number and not for the two
// shifts and the or.
inline std::uint64_t class_bits_from(std::uint64_t low, std::uint64_t high, unsigned k)
{
    return static_cast<std::uint64_t>(((Wide{high} << 64) | low) >> k);
}

// The flags from the comparisons: a lead whose syllable recurs, or one whose
// rest is LONG_REST syllables or more (within a stretch, syllables lie three
// bytes apart), which needs what lies outside the compared distances. The
// rests are worked out in 64 bits, which runs fewer instructions than 128
// bits throughout (the filter benchmark, run_text_bench, on transcript-like
// Korean as UTF-8).
inline std::uint64_t utf8_compared_flags(const Utf8Masks& m)
{
    // The leads from bit k of the masks on, k = 1 .. 63: one funnel shift of
    // the block's word and the one after it.
    const auto low = static_cast<std::uint64_t>(m.leads);
    const auto high = static_cast<std::uint64_t>(m.leads >> 64);
    const auto leads_at = [low, high](unsigned k) { return class_bits_from(low, high, k); };
    // Rests of 4 and 5 syllables or more: leads three bytes apart from
    // p on, for the block's 64 positions, from pairs of leads, which is
    // quicker than the leads one by one with about as many instructions.
    const std::uint64_t pairs = low & leads_at(3);
    const std::uint64_t pairs_ahead = high & (high >> 3);
    const std::uint64_t four = pairs & ((pairs >> 6) | (pairs_ahead << 58));
    const std::uint64_t long_rest = four & leads_at(12);
    static_assert(LONG_REST == 5);
    const std::uint64_t equal = m.equal | (m.equal_after_two & four);
    return low & (equal | long_rest);
}

// The flags of the leads that need what lies outside the compared distances
// for another reason: a stretch end within 16 bytes where whitespace other
// than one ASCII byte before a lead follows, and can end at a lead
// (utf8_untested_ends, unless `judge_space_runs` is false). The masks are
// the UTF8_CLASSIFIED bits from a block's start of the leads, of the bytes
// that may stand in a run of whitespace (see the kernel's non_run_spaces:
// neither a lead nor an ASCII letter, digit or punctuation mark) and of
// the untested ends, the stretch ends that the comparisons do not test (a
// byte right after a syllable that may start whitespace, other than one
// ASCII byte before a lead). Called only for the blocks with such ends
// (none in transcript-like Korean);
// worked out in two overlapping 64-bit windows, the block's first 32
// positions in one and its last 32 in the other, which takes fewer
// instructions than 128 bits, which GCC moves through the stack between its
// shifts. Before that, the ends that a look at the two bytes after them
// turns down are left out, and with them, mostly, the doubling: an end
// before a Latin word (whitespace, then an ASCII letter), or before a line
// of digits after a blank line (two whitespace bytes, then a digit), which
// is what subtitles and mixed text have in most blocks. What is left holds
// every end that the doubling keeps: one followed by a lead, or by
// whitespace and then whitespace or a lead (the bytes that are neither are
// the ASCII letters, digits and punctuation marks). Only ends within
// NEAR_END bytes of the block's positions count.
template <bool judge_space_runs>
inline std::uint64_t utf8_untested_flags(Wide leads, Wide spaces, Wide untested_ends)
{
    // Each class as the block's word and the one after it, and the bits of
    // a class from bit k on, k = 1 .. 63, from the two words' shifts: 64-bit
    // words throughout, which GCC keeps in registers here, where with
    // class_bits_from it moves them through the stack.
    const auto from = [](std::uint64_t low, std::uint64_t high, unsigned k) {
        return (low >> k) | (high << (64 - k));
    };
    const auto l0 = static_cast<std::uint64_t>(leads);
    const auto l1 = static_cast<std::uint64_t>(leads >> 64);
    const auto s0 = static_cast<std::uint64_t>(spaces);
    const auto s1 = static_cast<std::uint64_t>(spaces >> 64);
    static_assert(BLOCK + NEAR_END == 64 + 16);
    std::uint64_t e0 = static_cast<std::uint64_t>(untested_ends);
    std::uint64_t e1 = static_cast<std::uint64_t>(untested_ends >> 64) & 0xFFFF;
    if constexpr (judge_space_runs) {
        // An end followed by a lead, or by whitespace and then whitespace
        // or a lead: the bytes that can follow one, shifted down once.
        const std::uint64_t o0 = s0 | l0;
        const std::uint64_t o1 = s1 | l1;
        const std::uint64_t next0 = l0 | (s0 & from(o0, o1, 1));
        const std::uint64_t next1 = l1 | (s1 & (o1 >> 1));
        e0 &= from(next0, next1, 1);
        e1 &= next1 >> 1;
    }
    if ((e0 | e1) == 0)
        return 0;
    const std::uint64_t first = utf8_near_untested<judge_space_runs>(l0, s0, e0);
    const std::uint64_t last =
        utf8_near_untested<judge_space_runs>(from(l0, l1, 32), from(s0, s1, 32), from(e0, e1, 32));
    return l0 & ((first & 0xFFFF'FFFF) | (last << 32));
}

} // namespace quintara::hangul::kernels
