// UTF-8 validation by the rules of Python's strict codec (utf8_check.h).
// Where simdjson is in the build (QUINTARA_PYTHON_SIMDJSON) its vector
// validator, whose rules are the same, answers first; the scalar scan below,
// eight ASCII bytes at a time and then one sequence at a time, finds the
// fault of an invalid text and checks every text where simdjson is absent.
#include "utf8_check.h"

#if defined(QUINTARA_PYTHON_SIMDJSON)
#include <simdjson.h>
#endif

#include <cstdint>
#include <cstring>

namespace quintara::python {

namespace {

bool continuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

} // namespace

bool check_utf8(std::string_view bytes, Utf8Fault& fault)
{
#if defined(QUINTARA_PYTHON_SIMDJSON)
    if (simdjson::validate_utf8(bytes.data(), bytes.size()))
        return true;
#endif
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        if (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, s + i, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The sequence's length and the range its second byte must lie in,
        // which rules out overlong forms, surrogates and code points above
        // U+10FFFF.
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            fault = Utf8Fault{.offset = i, .length = 1, .reason = "invalid start byte"};
            return false;
        }
        // How much of the sequence is valid before it breaks off.
        std::size_t valid = 1;
        if (i + 1 < n && s[i + 1] >= low && s[i + 1] <= high) {
            valid = 2;
            while (valid < length && i + valid < n && continuation(s[i + valid]))
                ++valid;
        }
        if (valid < length) {
            const bool cut_short = i + valid == n;
            fault = Utf8Fault{.offset = i,
                              .length = cut_short ? n - i : valid,
                              .reason = cut_short ? "unexpected end of data"
                                                  : "invalid continuation byte"};
            return false;
        }
        i += length;
    }
    return true;
}

} // namespace quintara::python
