// What the lane traits of every instruction set share: the vector types of
// a width (GCC/Clang vector extensions; GCC takes a vector's size only as a
// literal, hence one specialization per width), their loads, and the table
// of one set's kernels instantiated over its traits. A set's traits derive
// from VectorLanes and add bits(), any() and all(). Included inside each
// set's target region, so that its instantiations are compiled for the set.
#pragma once

#include "kernels/candidate_kernel.h"
#include "kernels/kernels.h"
#include "kernels/syllable_kernel.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quintara::hangul::kernels {

template <std::size_t Bytes> struct VectorTypes;

template <> struct VectorTypes<16> {
    using U8 = std::uint8_t __attribute__((vector_size(16)));
    using M8 = std::int8_t __attribute__((vector_size(16)));
    using U16 = std::uint16_t __attribute__((vector_size(16)));
    using M16 = std::int16_t __attribute__((vector_size(16)));
};

template <> struct VectorTypes<32> {
    using U8 = std::uint8_t __attribute__((vector_size(32)));
    using M8 = std::int8_t __attribute__((vector_size(32)));
    using U16 = std::uint16_t __attribute__((vector_size(32)));
    using M16 = std::int16_t __attribute__((vector_size(32)));
};

template <std::size_t Bytes> struct VectorLanes : VectorTypes<Bytes> {
    using typename VectorTypes<Bytes>::U8;
    using typename VectorTypes<Bytes>::U16;

    static constexpr std::size_t BYTES = Bytes;
    static constexpr std::size_t UNITS = Bytes / 2;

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
};

// The kernels of the set whose traits are L.
template <typename L> constexpr KernelTable kernel_table_of(Kernel kernel)
{
    return {
        .kernel = kernel,
        .utf16_blocks = utf16_blocks<L>,
        .utf8_blocks = utf8_blocks<L>,
        .find_syllable_utf16 = find_syllable_utf16<L>,
        .find_syllable_utf8 = find_syllable_utf8<L>,
        .find_non_syllable_utf16 = find_non_syllable_utf16<L>,
    };
}

} // namespace quintara::hangul::kernels
