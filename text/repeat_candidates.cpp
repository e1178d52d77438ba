// Candidate flags. The vector code compares each of 64 positions with the
// code units 1 (or 2) to DISTANCE ahead, and finds where the range of a
// possible second occurrence ends: at the first code unit that is neither a
// syllable nor whitespace, or a syllable after whitespace (the start of the
// next stretch), in the first pass; at the first non-syllable in the second.
#include "repeat_candidates.h"

#include "hangul_classes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace hangul {

namespace {

// Code units read around a block by the vector code.
constexpr std::size_t BLOCK = 64;
constexpr std::size_t AHEAD = 16;

inline bool breaks_range(std::u16string_view s, std::size_t x, bool spaced)
{
    if (x >= s.size())
        return true;
    const char16_t c = s[x];
    if (!spaced)
        return !is_syllable(c);
    if (is_syllable(c))
        return is_separator_space(s[x - 1]);
    return !is_separator_space(c);
}

} // namespace

bool RepeatCandidates::flagged(std::size_t p) const
{
    const std::u16string_view s = text_;
    if (!is_syllable(s[p]))
        return false;
    for (std::size_t d = spaced_ ? 1 : 2; d <= DISTANCE; ++d)
        if (p + d < s.size() && s[p + d] == s[p])
            return true;
    for (std::size_t d = 1; d <= DISTANCE; ++d)
        if (breaks_range(s, p + d, spaced_))
            return false;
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

#if defined(__SSE2__)

namespace {

inline __m128i load(const char16_t* at)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// Lanes whose unsigned value lies in [low, low + span].
inline __m128i in_range(__m128i v, std::uint16_t low, std::uint16_t span)
{
    const __m128i offset = _mm_sub_epi16(v, _mm_set1_epi16(static_cast<short>(low)));
    // offset <= span, unsigned: saturating subtraction gives zero.
    return _mm_cmpeq_epi16(_mm_subs_epu16(offset, _mm_set1_epi16(static_cast<short>(span))),
                           _mm_setzero_si128());
}

inline __m128i equal(__m128i v, std::uint16_t value)
{
    return _mm_cmpeq_epi16(v, _mm_set1_epi16(static_cast<short>(value)));
}

inline __m128i syllables(__m128i v)
{
    return in_range(v, SYLLABLE_FIRST, SYLLABLE_LAST - SYLLABLE_FIRST);
}

// A superset of the whitespace class without syllables: U+0000 to U+0020,
// U+0085, U+00A0 and U+1680 to U+3000. Taking more code units for
// whitespace can only hide ends of ranges, never invent them, so flags stay
// on the safe side.
inline __m128i loose_spaces(__m128i v)
{
    const __m128i low =
        _mm_cmpeq_epi16(_mm_subs_epu16(v, _mm_set1_epi16(0x20)), _mm_setzero_si128());
    return _mm_or_si128(_mm_or_si128(low, in_range(v, 0x1680, 0x3000 - 0x1680)),
                        _mm_or_si128(equal(v, 0x85), equal(v, 0xA0)));
}

// Sixteen lanes of two masks as sixteen bits.
inline std::uint64_t bits_of(__m128i low, __m128i high)
{
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
}

} // namespace

std::uint64_t RepeatCandidates::block(std::size_t x) const
{
    const char16_t* s = text_.data();
    if (x == 0 || x + BLOCK + AHEAD + DISTANCE > text_.size())
        return block_scalar(x);
    // Syllables and (loose) whitespace at x .. x + 79: low words x .. x + 63,
    // high words the 16 after.
    std::uint64_t syllable_low = 0;
    for (std::size_t g = 0; g < BLOCK; g += 16)
        syllable_low |= bits_of(syllables(load(s + x + g)), syllables(load(s + x + g + 8))) << g;
    if (syllable_low == 0)
        return 0;
    const std::uint64_t syllable_high =
        bits_of(syllables(load(s + x + BLOCK)), syllables(load(s + x + BLOCK + 8)));
    std::uint64_t space_low = 0;
    std::uint64_t space_high = 0;
    if (spaced_) {
        for (std::size_t g = 0; g < BLOCK + AHEAD; g += 16) {
            const __m128i a = load(s + x + g);
            const __m128i b = load(s + x + g + 8);
            const std::uint64_t space = bits_of(loose_spaces(a), loose_spaces(b));
            if (g < BLOCK)
                space_low |= space << g;
            else
                space_high = space;
        }
    }
    std::uint64_t equal_bits = 0;
    for (std::size_t g = 0; g < BLOCK; g += 16) {
        const __m128i a = load(s + x + g);
        const __m128i b = load(s + x + g + 8);
        __m128i ea = _mm_setzero_si128();
        __m128i eb = _mm_setzero_si128();
        for (std::size_t d = spaced_ ? 1 : 2; d <= DISTANCE; ++d) {
            ea = _mm_or_si128(ea, _mm_cmpeq_epi16(a, load(s + x + g + d)));
            eb = _mm_or_si128(eb, _mm_cmpeq_epi16(b, load(s + x + g + 8 + d)));
        }
        equal_bits |= bits_of(ea, eb) << g;
    }
    // Where the range of a second occurrence ends: a code unit of neither
    // class, or a syllable after whitespace (first pass); a non-syllable
    // (second pass).
    std::uint64_t ends_low;
    std::uint64_t ends_high;
    if (spaced_) {
        const std::uint64_t before = is_separator_space(s[x - 1]) ? 1 : 0;
        const std::uint64_t after_space_low = (space_low << 1) | before;
        const std::uint64_t after_space_high = (space_high << 1) | (space_low >> 63);
        ends_low = ~(syllable_low | space_low) | (syllable_low & after_space_low);
        ends_high = ~(syllable_high | space_high) | (syllable_high & after_space_high);
    } else {
        ends_low = ~syllable_low;
        ends_high = ~syllable_high;
    }
    // A range end at p + 1 .. p + DISTANCE.
    std::uint64_t ended = 0;
    for (std::size_t d = 1; d <= DISTANCE; ++d)
        ended |= (ends_low >> d) | (ends_high << (BLOCK - d));
    return syllable_low & (equal_bits | ~ended);
}

#else

std::uint64_t RepeatCandidates::block(std::size_t x) const
{
    return block_scalar(x);
}

#endif

std::size_t RepeatCandidates::next(std::size_t from)
{
    const std::size_t n = text_.size();
    for (std::size_t x = from - from % BLOCK; x < n; x += BLOCK) {
        if (x != cached_at_) {
            cached_bits_ = block(x);
            cached_at_ = x;
        }
        std::uint64_t bits = cached_bits_;
        if (x < from)
            bits &= ~std::uint64_t{0} << (from - x);
        if (bits != 0)
            return x + static_cast<std::size_t>(__builtin_ctzll(bits));
    }
    return n;
}

} // namespace hangul
