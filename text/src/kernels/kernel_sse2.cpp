// The kernels in sixteen-byte SSE2 lanes, which every x86-64 processor has:
// the lane traits, and the candidate and syllable kernels instantiated over
// them.
#include "kernels/kernels.h"

#if defined(HANGUL_KERNEL_SSE2)

#include "kernels/candidate_kernel.h"
#include "kernels/syllable_kernel.h"

#include <cstdint>
#include <cstring>
#include <emmintrin.h>

namespace quintara::hangul::kernels {

namespace {

struct Sse2Lanes {
    static constexpr std::size_t BYTES = 16;
    static constexpr std::size_t UNITS = 8;
    using U8 = std::uint8_t __attribute__((vector_size(16)));
    using M8 = std::int8_t __attribute__((vector_size(16)));
    using U16 = std::uint16_t __attribute__((vector_size(16)));
    using M16 = std::int16_t __attribute__((vector_size(16)));

    static U8 load(const unsigned char* at)
    {
        U8 v;
        std::memcpy(&v, at, sizeof v);
        return v;
    }
    static U16 load(const char16_t* at)
    {
        U16 v;
        std::memcpy(&v, at, sizeof v);
        return v;
    }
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

const KernelTable sse2_kernels = {
    .kernel = Kernel::sse2,
    .utf16_blocks = utf16_blocks<Sse2Lanes>,
    .utf8_blocks = utf8_blocks<Sse2Lanes>,
    .find_syllable_utf16 = find_syllable_utf16<Sse2Lanes>,
    .find_syllable_utf8 = find_syllable_utf8<Sse2Lanes>,
    .find_non_syllable_utf16 = find_non_syllable_utf16<Sse2Lanes>,
};

} // namespace quintara::hangul::kernels

#endif
