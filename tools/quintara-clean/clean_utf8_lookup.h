// UTF-8 validation in vector lanes by nibble lookup tables: one template,
// compiled once per instruction set (clean_utf8_ssse3.cpp,
// clean_utf8_avx2.cpp, clean_utf8_neon.cpp), each of which wraps it in its
// own target region and gives it the few lane operations below.
//
// The method
// ----------
// This is the lookup-table method of Keiser and Lemire ("Validating UTF-8
// in less than one instruction per byte", 2021). Every rule of well-formed
// UTF-8 that a sequence can break shows in one of two places:
//
//  * a pair of adjacent bytes: the byte before (its high and its low
//    nibble) and the byte itself (its high nibble). Three 16-entry tables,
//    one per nibble, map each nibble to a set of error classes, one bit
//    each; a pair is wrong when some class is in all three sets, so the
//    AND of the three lookups is the pair's verdict;
//  * the continuation count of 3- and 4-byte sequences: a byte two places
//    after a lead of E0 or more, or three after one of F0 or more, must be
//    a continuation byte that follows a continuation byte. That pair is the
//    one class, "two continuations", that is an error on its own; so
//    where the count says it is required the class bit is flipped, and an
//    expected pair turns into no error while a missing one turns into one.
//
// The classes (our names, one bit each):
//   too_short   a lead (C0..FF) followed by a byte that is not a
//               continuation (ASCII, or another lead)
//   too_long    an ASCII byte followed by a continuation byte
//   two_conts   a continuation followed by a continuation (flipped where
//               a 3- or 4-byte lead requires it)
//   overlong_2  C0 or C1 followed by a continuation: a 1-byte code point
//               in two bytes
//   overlong_3  E0 followed by 80..9F
//   overlong_4  F0 followed by 80..8F
//   surrogate   ED followed by A0..BF: U+D800..U+DFFF
//   too_large   F4 followed by 90..BF, or F5..FF followed by 90..BF: above
//               U+10FFFF
//   too_large_1000  F5..FF followed by 80..8F (shares its bit with
//               overlong_4: the two never meet on one low nibble)
//
// Each table lists, for its nibble, the classes that nibble is consistent
// with. The first byte's high nibble says which kind of byte it is (ASCII,
// continuation, the four lead ranges); its low nibble separates C0/C1 from
// C2..CF, E0 and ED from the other E leads, F0 and F4 from F1..F3 and F5..FF;
// the second byte's high nibble says ASCII, continuation 8, 9 or A..B, or
// lead. A class survives the AND only where all three agree.
//
// A worked example: "하" is ED 95 98, then the space 20.
//   ED, 95: high(ED)=E gives too_short|overlong_3|surrogate; low(ED)=D gives
//     too_short|too_long|two_conts|too_large|too_large_1000|surrogate;
//     high(95)=9 gives too_long|overlong_2|two_conts|overlong_3|too_large.
//     Nothing is in all three: the pair is fine (ED A0 would have kept
//     surrogate, which high(A)=A lists).
//   95, 98: high(95)=9 gives two_conts; low(95)=5 lists two_conts; high(98)=9
//     lists it: two_conts. The byte two back, ED, is E0 or more, so two
//     continuations are required here: the bit is flipped, and no error.
//   98, 20: high(98)=9 gives two_conts; high(20)=2 gives too_short only: no
//     error. Nothing requires a continuation at 20 (the byte two back is
//     95, three back is ED, below F0).
//   Had the text ended after ED 95 at the end of a block, the unfinished
//   check (a lead as the block's last byte, a 3- or 4-byte lead as its
//   second-last, a 4-byte lead as its third-last) would have said so; had it
//   ended there inside a block, the zero that pads the block would have
//   broken the count rule instead.
//
// The bytes are taken in blocks of 64. A block that is all ASCII is passed
// over, after checking that the block before it did not end in the middle
// of a sequence. The last, short block is copied into a block of zeros
// (ASCII), so that a sequence cut short by the end meets a zero and fails
// as too_short. The verdict is the OR of every lane's error bits.
//
// Tested by tests/tools/quintara-clean/tst_clean_utf8.cpp: every form this
// processor runs against the scalar rule (first_invalid_utf8_offset), and
// that rule against simdjson's validator where the build has simdjson, on
// every 1- and 2-byte sequence, on 3- and 4-byte ones over every lead and second byte, each
// placed across a block boundary and at the end of the input, on valid text
// of every length up to 200 with each byte mutated, and on long Korean.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quintara::clean::utf8_lookup {

// The error classes, one bit each.
inline constexpr std::uint8_t too_short = 1 << 0;
inline constexpr std::uint8_t too_long = 1 << 1;
inline constexpr std::uint8_t overlong_3 = 1 << 2;
inline constexpr std::uint8_t too_large = 1 << 3;
inline constexpr std::uint8_t surrogate = 1 << 4;
inline constexpr std::uint8_t overlong_2 = 1 << 5;
inline constexpr std::uint8_t too_large_1000 = 1 << 6;
inline constexpr std::uint8_t overlong_4 = 1 << 6;
inline constexpr std::uint8_t two_conts = 1 << 7;
// Every low nibble is consistent with these: whether they apply is for the
// high nibbles alone to say.
inline constexpr std::uint8_t carry = too_short | too_long | two_conts;

// The first byte's high nibble.
inline constexpr std::uint8_t first_high[16] = {
    // 0..7: ASCII
    too_long, too_long, too_long, too_long, too_long, too_long, too_long, too_long,
    // 8..B: continuation
    two_conts, two_conts, two_conts, two_conts,
    // C: C0..CF
    too_short | overlong_2,
    // D: D0..DF
    too_short,
    // E: E0..EF
    too_short | overlong_3 | surrogate,
    // F: F0..FF
    too_short | too_large | too_large_1000 | overlong_4};

// The first byte's low nibble.
inline constexpr std::uint8_t first_low[16] = {
    // 0: C0, E0, F0
    carry | overlong_2 | overlong_3 | overlong_4,
    // 1: C1
    carry | overlong_2,
    // 2, 3
    carry, carry,
    // 4: F4
    carry | too_large,
    // 5..C: F5..FC
    carry | too_large | too_large_1000, carry | too_large | too_large_1000,
    carry | too_large | too_large_1000, carry | too_large | too_large_1000,
    carry | too_large | too_large_1000, carry | too_large | too_large_1000,
    carry | too_large | too_large_1000, carry | too_large | too_large_1000,
    // D: ED, FD
    carry | too_large | too_large_1000 | surrogate,
    // E, F: FE, FF
    carry | too_large | too_large_1000, carry | too_large | too_large_1000};

// The second byte's high nibble.
inline constexpr std::uint8_t second_high[16] = {
    // 0..7: ASCII
    too_short, too_short, too_short, too_short, too_short, too_short, too_short, too_short,
    // 8: 80..8F
    too_long | overlong_2 | two_conts | overlong_3 | too_large_1000 | overlong_4,
    // 9: 90..9F
    too_long | overlong_2 | two_conts | overlong_3 | too_large,
    // A, B: A0..BF
    too_long | overlong_2 | two_conts | surrogate | too_large,
    too_long | overlong_2 | two_conts | surrogate | too_large,
    // C..F: a lead
    too_short, too_short, too_short, too_short};

// Needs, for a vector type V of Lanes::width bytes:
//   V load(const unsigned char*), V splat(std::uint8_t), V table(const uint8_t*)
//     (16 bytes, repeated in every 16-byte part of V);
//   V lookup(V table, V nibbles): table's entry for each nibble, 0..15;
//   V high_nibbles(V), V low_nibbles(V);
//   template <int N> V before(V input, V previous): each lane's byte N places
//     back, reaching into `previous` for the first N lanes;
//   V and_(V, V), or_(V, V), xor_(V, V), subs(V, V) (unsigned saturating);
//   bool any(V): some lane is not zero; bool ascii(V): no lane has its top bit;
//   V unfinished_limits(): FF in every lane but the last three, which hold
//     EF, DF and BF (the bytes above them open a sequence that does not fit).
template <typename Lanes> struct Tables {
    typename Lanes::V first_high;
    typename Lanes::V first_low;
    typename Lanes::V second_high;
    // Above these, a vector's last bytes start a sequence that does not end
    // in it: a 4-byte lead third from the end, a 3- or 4-byte lead second
    // from the end, any lead last.
    typename Lanes::V unfinished_limits;
};

template <typename Lanes> struct State {
    // The OR of every lane's error bits so far.
    typename Lanes::V error;
    // The vector before, for the bytes before each lane.
    typename Lanes::V previous;
    // Non-zero where the block before ends inside a sequence.
    typename Lanes::V previous_unfinished;
};

template <typename Lanes>
inline void check_vector(const Tables<Lanes>& tables, State<Lanes>& state, typename Lanes::V input)
{
    using V = typename Lanes::V;
    const V prev1 = Lanes::template before<1>(input, state.previous);
    const V pairs =
        Lanes::and_(Lanes::and_(Lanes::lookup(tables.first_high, Lanes::high_nibbles(prev1)),
                                Lanes::lookup(tables.first_low, Lanes::low_nibbles(prev1))),
                    Lanes::lookup(tables.second_high, Lanes::high_nibbles(input)));
    // Bit 7 where the byte two back is E0 or more, or three back F0 or more:
    // a continuation after a continuation is required.
    const V third =
        Lanes::subs(Lanes::template before<2>(input, state.previous), Lanes::splat(0xE0 - 0x80));
    const V fourth =
        Lanes::subs(Lanes::template before<3>(input, state.previous), Lanes::splat(0xF0 - 0x80));
    const V required = Lanes::and_(Lanes::or_(third, fourth), Lanes::splat(0x80));
    state.error = Lanes::or_(state.error, Lanes::xor_(required, pairs));
    state.previous = input;
}

template <typename Lanes>
inline void check_block(const Tables<Lanes>& tables, State<Lanes>& state,
                        const unsigned char* block)
{
    using V = typename Lanes::V;
    constexpr std::size_t per_block = 64 / Lanes::width;
    V in[per_block];
    V any_high = Lanes::splat(0);
    for (std::size_t k = 0; k < per_block; ++k) {
        in[k] = Lanes::load(block + k * Lanes::width);
        any_high = Lanes::or_(any_high, in[k]);
    }
    if (Lanes::ascii(any_high)) {
        state.error = Lanes::or_(state.error, state.previous_unfinished);
        state.previous_unfinished = Lanes::splat(0);
        state.previous = Lanes::splat(0);
        return;
    }
    for (std::size_t k = 0; k < per_block; ++k)
        check_vector(tables, state, in[k]);
    state.previous_unfinished = Lanes::subs(in[per_block - 1], tables.unfinished_limits);
}

template <typename Lanes> bool valid(const unsigned char* s, std::size_t n)
{
    const Tables<Lanes> tables = {.first_high = Lanes::table(first_high),
                                  .first_low = Lanes::table(first_low),
                                  .second_high = Lanes::table(second_high),
                                  .unfinished_limits = Lanes::unfinished_limits()};
    State<Lanes> state = {.error = Lanes::splat(0),
                          .previous = Lanes::splat(0),
                          .previous_unfinished = Lanes::splat(0)};
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64)
        check_block(tables, state, s + i);
    if (i < n) {
        unsigned char last[64] = {};
        std::memcpy(last, s + i, n - i);
        check_block(tables, state, last);
    }
    return !Lanes::any(Lanes::or_(state.error, state.previous_unfinished));
}

} // namespace quintara::clean::utf8_lookup
