// The vector kernels of the engine and the one place that picks them: the
// candidate prefilter's blocks (repeat_candidates.cpp) and the syllable
// searches (encoded_text.cpp) each come from one kernel template compiled
// once per instruction set (kernel_sse2.cpp, kernel_avx2.cpp,
// kernel_neon.cpp), and the set that runs is chosen once per process by
// active_kernels(). Where no set is built or the processor runs none, the
// callers take their scalar code, which is also what the tests hold the
// kernels to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The instruction sets this build has kernels for: SSE2 and AVX2 on x86-64,
// NEON on ARM64. Only the file of a set includes its intrinsics.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define HANGUL_KERNEL_SSE2 1
#define HANGUL_KERNEL_AVX2 1
#elif defined(__aarch64__) && defined(__ARM_NEON)
#define HANGUL_KERNEL_NEON 1
#endif

namespace quintara::hangul {

// The instruction sets the kernels are compiled for.
enum class Kernel { sse2, avx2, neon };

// One instruction set's kernels. The candidate blocks need the bounds that
// RepeatCandidates::blocks() checks (kernels/candidate_masks.h); the
// searches run to `n` from `i`, like the scalar loops they stand for.
struct KernelTable {
    Kernel kernel;
    // The candidate flags of `count` blocks of 64 code units from x; in
    // UTF-8, with stretch ends before whitespace judged by what ends the
    // whitespace or not (ScanSettings::judge_space_runs).
    void (*utf16_blocks)(const char16_t* s, std::size_t x, std::size_t count, std::uint64_t* flags);
    void (*utf8_blocks)(const unsigned char* s, std::size_t x, std::size_t count,
                        std::uint64_t* flags, bool judge_space_runs);
    // The first syllable at or after i, or n.
    std::size_t (*find_syllable_utf16)(const char16_t* s, std::size_t n, std::size_t i);
    std::size_t (*find_syllable_utf8)(const unsigned char* s, std::size_t n, std::size_t i);
    // The first code unit at or after i that is not a syllable, or n.
    std::size_t (*find_non_syllable_utf16)(const char16_t* s, std::size_t n, std::size_t i);
};

// The kernels this build has and this processor runs, the fastest first;
// empty where there are none.
std::span<const Kernel> available_kernels();
// The kernels of `kernel`, one of available_kernels().
const KernelTable& kernel_table(Kernel kernel);
// "sse2", "avx2" or "neon".
const char* kernel_name(Kernel kernel);

// The fastest of available_kernels(), or null: chosen on first use, then
// the same for the rest of the process.
const KernelTable* choose_kernels();
inline const KernelTable* active_kernels()
{
    static const KernelTable* const chosen = choose_kernels();
    return chosen;
}

namespace kernels {
// Each set's table, in its own file.
extern const KernelTable sse2_kernels;
extern const KernelTable avx2_kernels;
extern const KernelTable neon_kernels;
} // namespace kernels

} // namespace quintara::hangul
