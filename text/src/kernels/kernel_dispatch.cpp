// The one dispatch point of the vector kernels: which sets this processor
// runs, asked of the processor once, and the fastest of them for the
// process.
#include "kernels/kernels.h"

#include <array>

namespace quintara::hangul {

namespace {

struct Available {
    std::array<Kernel, 3> kernels{};
    std::size_t count = 0;
};

Available ask_processor()
{
    Available found;
#if defined(HANGUL_KERNEL_AVX2)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        found.kernels[found.count++] = Kernel::avx2;
#endif
#if defined(HANGUL_KERNEL_SSE2)
    found.kernels[found.count++] = Kernel::sse2;
#endif
#if defined(HANGUL_KERNEL_NEON)
    found.kernels[found.count++] = Kernel::neon;
#endif
    return found;
}

} // namespace

std::span<const Kernel> available_kernels()
{
    static const Available found = ask_processor();
    return {found.kernels.data(), found.count};
}

const KernelTable& kernel_table(Kernel kernel)
{
    switch (kernel) {
#if defined(HANGUL_KERNEL_SSE2)
    case Kernel::sse2:
        return kernels::sse2_kernels;
#endif
#if defined(HANGUL_KERNEL_AVX2)
    case Kernel::avx2:
        return kernels::avx2_kernels;
#endif
#if defined(HANGUL_KERNEL_NEON)
    case Kernel::neon:
        return kernels::neon_kernels;
#endif
    default:
        break;
    }
    // Not built here: never one of available_kernels().
    __builtin_trap();
}

const char* kernel_name(Kernel kernel)
{
    switch (kernel) {
    case Kernel::sse2:
        return "sse2";
    case Kernel::avx2:
        return "avx2";
    case Kernel::neon:
        return "neon";
    }
    return "?";
}

const KernelTable* choose_kernels()
{
    const std::span<const Kernel> kernels = available_kernels();
    return kernels.empty() ? nullptr : &kernel_table(kernels.front());
}

} // namespace quintara::hangul
