// The kernels in thirty-two-byte AVX2 lanes, for the x86-64 processors that
// have them: the lane traits, and the candidate and syllable kernels
// instantiated over them. Only this file's kernel code is compiled for
// AVX2, by a target region around it rather than a flag for the whole
// file, so that no inline function that other files share (from the
// standard library or the engine's headers) is ever compiled with AVX2.
// Inside the region are only the kernel headers, templates whose
// instantiations for thirty-two-byte lanes are this file's alone; the other
// shared headers are included before it.
#include "kernels/kernels.h"

#if defined(HANGUL_KERNEL_AVX2)

#include "encoded_text.h"
#include "hangul_classes.h"
#include "kernels/candidate_masks.h"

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

#include "kernels/lane_classes.h"
#include "kernels/lane_traits.h"

namespace quintara::hangul::kernels {

namespace {

struct Avx2Lanes : VectorLanes<32> {
    // Bit i set where byte lane i of `mask` (all ones or all zeros) is set.
    static std::uint32_t bits(M8 mask)
    {
        return static_cast<std::uint32_t>(_mm256_movemask_epi8((__m256i)mask));
    }
    // Thirty-two bits for the sixteen 16-bit lanes of `low` and then of
    // `high`. The pack works within each half of the vectors, so the
    // quarters are put back in order before the bits are taken.
    static std::uint32_t bits(M16 low, M16 high)
    {
        const __m256i packed = _mm256_packs_epi16((__m256i)low, (__m256i)high);
        return static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_permute4x64_epi64(packed, 0xD8)));
    }
    // Sixteen bits for the 16-bit lanes of `mask`.
    static std::uint32_t bits(M16 mask) { return bits(mask, M16{}) & 0xFFFF; }
    template <typename Mask> static bool any(Mask mask)
    {
        return !_mm256_testz_si256((__m256i)mask, (__m256i)mask);
    }
    template <typename Mask> static bool all(Mask mask)
    {
        return _mm256_movemask_epi8((__m256i)mask) == -1;
    }
};

} // namespace

const KernelTable avx2_kernels = kernel_table_of<Avx2Lanes>(Kernel::avx2);

} // namespace quintara::hangul::kernels

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
