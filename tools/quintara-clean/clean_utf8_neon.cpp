// The UTF-8 validator in sixteen-byte NEON lanes, for ARM64, where every
// processor has them: the lane operations that the lookup-table method
// (clean_utf8_lookup.h) needs, and the method over them.
#include "clean_utf8_forms.h"

#if defined(QUINTARA_CLEAN_UTF8_NEON)

#include "clean_utf8_lookup.h"

#include <arm_neon.h>
#include <cstddef>
#include <cstdint>

namespace quintara::clean::utf8_forms {

namespace {

// Gives the lookup template its lane operations as NEON intrinsics on sixteen bytes, so that
// check_block takes each 64-byte block as four vectors.
struct NeonLanes {
    using V = uint8x16_t;
    static constexpr std::size_t width = 16;
    static V load(const unsigned char* p) { return vld1q_u8(p); }
    static V splat(std::uint8_t byte) { return vdupq_n_u8(byte); }
    static V table(const std::uint8_t* entries) { return vld1q_u8(entries); }
    static V unfinished_limits()
    {
        // Subtracting these leaves a lane non-zero only for a lead whose sequence runs past the
        // vector: E1 in the last lane gives E1 - BF = 22, while 98 there gives 0.
        static constexpr std::uint8_t limits[16] = {0xFF, 0xFF,     0xFF,     0xFF,    0xFF, 0xFF,
                                                    0xFF, 0xFF,     0xFF,     0xFF,    0xFF, 0xFF,
                                                    0xFF, 0xF0 - 1, 0xE0 - 1, 0xC0 - 1};
        return vld1q_u8(limits);
    }
    static V lookup(V entries, V nibbles) { return vqtbl1q_u8(entries, nibbles); }
    // The shift stays within each byte, so ED gives 0E with no mask.
    static V high_nibbles(V v) { return vshrq_n_u8(v, 4); }
    static V low_nibbles(V v) { return vandq_u8(v, vdupq_n_u8(0x0F)); }
    template <int N> static V before(V input, V previous)
    {
        // With N = 1, lane 0 is byte 15 of `previous` and lanes 1 to 15 are bytes 0 to 14 of
        // `input`.
        return vextq_u8(previous, input, 16 - N);
    }
    static V and_(V a, V b) { return vandq_u8(a, b); }
    static V or_(V a, V b) { return vorrq_u8(a, b); }
    static V xor_(V a, V b) { return veorq_u8(a, b); }
    // Saturation matters to check_vector: 20 less 60 must stay 0, since wrapping to C0 would set
    // bit 7 and demand a continuation.
    static V subs(V a, V b) { return vqsubq_u8(a, b); }
    static bool any(V v) { return vmaxvq_u8(v) != 0; }
    static bool ascii(V v) { return vmaxvq_u8(v) < 0x80; }
};

} // namespace

bool neon_valid(const unsigned char* s, std::size_t n)
{
    return utf8_lookup::valid<NeonLanes>(s, n);
}

} // namespace quintara::clean::utf8_forms

#endif
