// The kernels in sixteen-byte SSE2 lanes, which every x86-64 processor has:
// the lane traits, and the candidate and syllable kernels instantiated over
// them.
#include "kernels/kernels.h"

#if defined(HANGUL_KERNEL_SSE2)

#include "kernels/lane_traits.h"

#include <cstdint>
#include <emmintrin.h>

namespace quintara::hangul::kernels {

namespace {

struct Sse2Lanes : VectorLanes<16> {
    // Bit i set where byte lane i of `mask` (all ones or all zeros) is set.
    static std::uint16_t bits(M8 mask)
    {
        return static_cast<std::uint16_t>(_mm_movemask_epi8((__m128i)mask));
    }
    // Sixteen bits for the eight 16-bit lanes of `low` and then of `high`.
    static std::uint32_t bits(M16 low, M16 high)
    {
        return static_cast<std::uint32_t>(
            _mm_movemask_epi8(_mm_packs_epi16((__m128i)low, (__m128i)high)));
    }
    // Eight bits for the 16-bit lanes of `mask`.
    static std::uint32_t bits(M16 mask) { return bits(mask, M16{}); }
    template <typename Mask> static bool any(Mask mask)
    {
        return _mm_movemask_epi8((__m128i)mask) != 0;
    }
    template <typename Mask> static bool all(Mask mask)
    {
        return _mm_movemask_epi8((__m128i)mask) == 0xFFFF;
    }
};

} // namespace

const KernelTable sse2_kernels = kernel_table_of<Sse2Lanes>(Kernel::sse2);

} // namespace quintara::hangul::kernels

#endif
