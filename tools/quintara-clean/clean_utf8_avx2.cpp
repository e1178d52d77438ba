// The UTF-8 validator in thirty-two-byte AVX2 lanes, for the x86-64
// processors that have them: the lane operations that the lookup-table
// method (clean_utf8_lookup.h) needs, and the method over them. Only this
// file's code is compiled for AVX2, by a target region around it rather
// than a flag for the whole file, so that no inline function shared with
// other files is ever compiled with AVX2; the standard headers are included
// before it.
#include "clean_utf8_forms.h"

#if defined(QUINTARA_CLEAN_UTF8_AVX2)

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "clean_utf8_lookup.h"

namespace quintara::clean::utf8_forms {

namespace {

struct Avx2Lanes {
    using V = __m256i;
    static constexpr std::size_t width = 32;
    static V load(const unsigned char* p) { return _mm256_loadu_si256((const __m256i*)p); }
    static V splat(std::uint8_t byte) { return _mm256_set1_epi8(static_cast<char>(byte)); }
    static V table(const std::uint8_t* entries)
    {
        return _mm256_broadcastsi128_si256(_mm_loadu_si128((const __m128i*)entries));
    }
    static V unfinished_limits()
    {
        alignas(32) std::uint8_t limits[32];
        std::memset(limits, 0xFF, sizeof limits);
        limits[29] = 0xF0 - 1;
        limits[30] = 0xE0 - 1;
        limits[31] = 0xC0 - 1;
        return load(limits);
    }
    static V lookup(V entries, V nibbles) { return _mm256_shuffle_epi8(entries, nibbles); }
    static V high_nibbles(V v) { return _mm256_and_si256(_mm256_srli_epi16(v, 4), splat(0x0F)); }
    static V low_nibbles(V v) { return _mm256_and_si256(v, splat(0x0F)); }
    // The alignment works within each sixteen-byte half, so the half before
    // each of the input's halves is put beside it first: the previous
    // vector's high half and the input's low half.
    template <int N> static V before(V input, V previous)
    {
        const V halves_before = _mm256_permute2x128_si256(previous, input, 0x21);
        return _mm256_alignr_epi8(input, halves_before, 16 - N);
    }
    static V and_(V a, V b) { return _mm256_and_si256(a, b); }
    static V or_(V a, V b) { return _mm256_or_si256(a, b); }
    static V xor_(V a, V b) { return _mm256_xor_si256(a, b); }
    static V subs(V a, V b) { return _mm256_subs_epu8(a, b); }
    static bool any(V v) { return !_mm256_testz_si256(v, v); }
    static bool ascii(V v) { return _mm256_movemask_epi8(v) == 0; }
};

} // namespace

bool avx2_valid(const unsigned char* s, std::size_t n)
{
    return utf8_lookup::valid<Avx2Lanes>(s, n);
}

} // namespace quintara::clean::utf8_forms

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
