// The syllable class lane by lane, for the vector searches of the filter and
// of quintara-clean: which 16-bit lanes hold a Hangul syllable, and which
// byte lanes could lead one in UTF-8.
#pragma once

#include "hangul_classes.h"
#include "vector_lanes.h"

#include <cstdint>

namespace quintara::hangul::lanes {

// Lanes set where the code unit is a syllable (U+AC00 to U+D7AF).
inline M16 syllable_units(U16 v)
{
    return (v - static_cast<std::uint16_t>(SYLLABLE_FIRST)) <=
           static_cast<std::uint16_t>(SYLLABLE_LAST - SYLLABLE_FIRST);
}

// Lanes set where the byte could lead a syllable in UTF-8 (EA to ED).
inline M8 syllable_lead_bytes(U8 v)
{
    return (v - std::uint8_t{0xEA}) <= std::uint8_t{0xED - 0xEA};
}

} // namespace quintara::hangul::lanes
