// The scalar side of UTF-8 validation: well-formed byte sequences as Unicode
// lists them (its table of well-formed UTF-8 byte sequences). The lead byte
// gives the length; the second byte's range depends on the lead (E0 needs
// A0..BF against overlong forms, ED 80..9F against surrogates, F0 90..BF
// against overlong forms, F4 80..8F against code points above U+10FFFF); the
// later bytes are 80..BF. C0, C1 and F5..FF never occur. The same scan is
// the validator's scalar form, which runs where no vector form is built or
// the processor runs none; is_valid_utf8 takes the fastest form there is
// (clean_utf8_forms.h).
#include "clean_utf8_check.h"

#include "clean_utf8_forms.h"

#include <cstdint>
#include <cstring>

namespace quintara::clean {

namespace {

// The length of the sequence that `lead` opens, 0 for a byte that opens none
// (a continuation byte, C0, C1, F5..FF).
std::size_t sequence_length(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead < 0xC2)
        return 0;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    if (lead < 0xF5)
        return 4;
    return 0;
}

bool is_continuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

} // namespace

bool is_valid_utf8(std::string_view bytes)
{
    static const Utf8Validator chosen = choose_utf8_validator();
    return chosen(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

bool utf8_forms::scalar_valid(const unsigned char* s, std::size_t n)
{
    return !first_invalid_utf8_offset({reinterpret_cast<const char*>(s), n}).has_value();
}

std::optional<std::size_t> first_invalid_utf8_offset(std::string_view bytes)
{
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        // Eight ASCII bytes at a time.
        if (i + 8 <= n) {
            std::uint64_t word = 0;
            std::memcpy(&word, s + i, 8);
            if ((word & 0x8080808080808080u) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char lead = s[i];
        const std::size_t length = sequence_length(lead);
        if (length == 0 || i + length > n)
            return i;
        if (length > 1) {
            unsigned char second_low = 0x80;
            unsigned char second_high = 0xBF;
            if (lead == 0xE0)
                second_low = 0xA0;
            else if (lead == 0xED)
                second_high = 0x9F;
            else if (lead == 0xF0)
                second_low = 0x90;
            else if (lead == 0xF4)
                second_high = 0x8F;
            if (s[i + 1] < second_low || s[i + 1] > second_high)
                return i;
            for (std::size_t j = 2; j < length; ++j) {
                if (!is_continuation(s[i + j]))
                    return i;
            }
        }
        i += length;
    }
    return std::nullopt;
}

std::size_t completable_prefix_length(std::string_view bytes)
{
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    // The last byte that is not a continuation byte, among the last three.
    for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
        const unsigned char byte = s[n - back];
        if (is_continuation(byte))
            continue;
        return sequence_length(byte) > back ? n - back : n;
    }
    return n;
}

} // namespace quintara::clean
