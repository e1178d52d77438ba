// The syllable class lane by lane, for the vector searches of the filter and
// of quintara-clean: which 16-bit lanes hold a Hangul syllable, and which
// byte lanes could lead one in UTF-8.
#pragma once

#include "hangul_classes.h"
#include "vector_lanes.h"

#include <cstdint>

namespace hangul::lanes {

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

// Lanes set where the three bytes b0, b1 and b2 from the lane make a
// syllable (EA B0 80 to ED 9E AF), in valid UTF-8 where b0 starts a code
// point: EB and EC lead syllables only, EA and ED some.
inline M8 syllable_byte_triples(U8 b0, U8 b1, U8 b2)
{
    const M8 inner = (b0 - std::uint8_t{0xEB}) <= std::uint8_t{1};
    const M8 first = (b0 == std::uint8_t{0xEA}) & (b1 >= std::uint8_t{0xB0});
    const M8 last = (b0 == std::uint8_t{0xED}) &
                    ((b1 < std::uint8_t{0x9E}) | ((b1 == std::uint8_t{0x9E}) & (b2 <= std::uint8_t{0xAF})));
    return inner | first | last;
}

} // namespace hangul::lanes
