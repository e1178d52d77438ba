// The syllable class lane by lane, over a lane-traits type L (see
// candidate_kernel.h), for both kernels: which 16-bit lanes hold a Hangul
// syllable, and which byte lanes could lead one in UTF-8.
#pragma once

#include "hangul_classes.h"

#include <cstdint>

namespace quintara::hangul::kernels {

// Lanes set where the code unit is a syllable (U+AC00 to U+D7AF).
template <typename L> inline typename L::M16 syllable_units(typename L::U16 v)
{
    return (v - static_cast<std::uint16_t>(SYLLABLE_FIRST)) <=
           static_cast<std::uint16_t>(SYLLABLE_LAST - SYLLABLE_FIRST);
}

// Lanes set where the byte could lead a syllable in UTF-8 (EA to ED).
template <typename L> inline typename L::M8 syllable_lead_bytes(typename L::U8 v)
{
    // EA to ED moved to the four smallest signed bytes, -128 to -125: one
    // signed comparison, where the unsigned one takes two on x86-64.
    return reinterpret_cast<typename L::M8>(v - std::uint8_t{0xEA - 0x80}) <
           std::int8_t{-128 + (0xED - 0xEA) + 1};
}

} // namespace quintara::hangul::kernels
