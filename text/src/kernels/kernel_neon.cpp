// The kernels in sixteen-byte NEON lanes, which every ARM64 processor has:
// the lane traits, and the candidate and syllable kernels instantiated over
// them.
#include "kernels/kernels.h"

#if defined(HANGUL_KERNEL_NEON)

#include "kernels/lane_traits.h"

#include <arm_neon.h>
#include <cstdint>

namespace quintara::hangul::kernels {

namespace {

struct NeonLanes : VectorLanes<16> {
    // Bit i set where byte lane i of `mask` (all ones or all zeros) is set:
    // each half weighted by powers of two and added across.
    static std::uint16_t bits(M8 mask)
    {
        static const std::uint8_t weights[16] = {1, 2, 4, 8, 16, 32, 64, 128,
                                                 1, 2, 4, 8, 16, 32, 64, 128};
        const uint8x16_t weighted = vandq_u8((uint8x16_t)mask, vld1q_u8(weights));
        return static_cast<std::uint16_t>(vaddv_u8(vget_low_u8(weighted)) |
                                          (std::uint32_t{vaddv_u8(vget_high_u8(weighted))} << 8));
    }
    // Sixteen bits for the eight 16-bit lanes of `low` and then of `high`.
    static std::uint32_t bits(M16 low, M16 high)
    {
        return bits((M8)vcombine_s8(vmovn_s16((int16x8_t)low), vmovn_s16((int16x8_t)high)));
    }
    // Eight bits for the 16-bit lanes of `mask`.
    static std::uint32_t bits(M16 mask) { return bits(mask, M16{}); }
    template <typename Mask> static bool any(Mask mask) { return vmaxvq_u8((uint8x16_t)mask) != 0; }
    template <typename Mask> static bool all(Mask mask) { return vminvq_u8((uint8x16_t)mask) != 0; }
};

} // namespace

const KernelTable neon_kernels = kernel_table_of<NeonLanes>(Kernel::neon);

} // namespace quintara::hangul::kernels

#endif
