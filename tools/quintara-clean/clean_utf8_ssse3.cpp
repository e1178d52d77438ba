// The UTF-8 validator in sixteen-byte SSSE3 lanes, for the x86-64
// processors without AVX2: the lane operations that the lookup-table method
// (clean_utf8_lookup.h) needs, and the method over them. As in
// clean_utf8_avx2.cpp, only this file's code is compiled for SSSE3, by a
// target region; the standard headers are included before it.
#include "clean_utf8_forms.h"

#if defined(QUINTARA_CLEAN_UTF8_SSSE3)

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("ssse3"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("ssse3")
#endif

#include "clean_utf8_lookup.h"

namespace quintara::clean::utf8_forms {

namespace {

struct Ssse3Lanes {
    using V = __m128i;
    static constexpr std::size_t width = 16;
    static V load(const unsigned char* p) { return _mm_loadu_si128((const __m128i*)p); }
    static V splat(std::uint8_t byte) { return _mm_set1_epi8(static_cast<char>(byte)); }
    static V table(const std::uint8_t* entries) { return load(entries); }
    static V unfinished_limits()
    {
        std::uint8_t limits[16];
        std::memset(limits, 0xFF, sizeof limits);
        limits[13] = 0xF0 - 1;
        limits[14] = 0xE0 - 1;
        limits[15] = 0xC0 - 1;
        return load(limits);
    }
    static V lookup(V entries, V nibbles) { return _mm_shuffle_epi8(entries, nibbles); }
    static V high_nibbles(V v) { return _mm_and_si128(_mm_srli_epi16(v, 4), splat(0x0F)); }
    static V low_nibbles(V v) { return _mm_and_si128(v, splat(0x0F)); }
    template <int N> static V before(V input, V previous)
    {
        return _mm_alignr_epi8(input, previous, 16 - N);
    }
    static V and_(V a, V b) { return _mm_and_si128(a, b); }
    static V or_(V a, V b) { return _mm_or_si128(a, b); }
    static V xor_(V a, V b) { return _mm_xor_si128(a, b); }
    static V subs(V a, V b) { return _mm_subs_epu8(a, b); }
    static bool any(V v)
    {
        return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) != 0xFFFF;
    }
    static bool ascii(V v) { return _mm_movemask_epi8(v) == 0; }
};

} // namespace

bool ssse3_valid(const unsigned char* s, std::size_t n)
{
    return utf8_lookup::valid<Ssse3Lanes>(s, n);
}

} // namespace quintara::clean::utf8_forms

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
