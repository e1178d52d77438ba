// libFuzzer target: the filter against the reference scan. The first byte
// chooses min_repeats, each later byte one symbol of a small alphabet
// (syllables, whitespace of several kinds, other characters, a surrogate
// pair), so that repeats are common. Each text goes through the shared
// reference comparison: both passes and the whole filter, under every scan
// setting, through the UTF-16 and the UTF-8 interfaces.
#include "reference_check.h"

#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr std::array<const char16_t*, 28> SYMBOLS = {
    u"\uAC00", u"\uAC00", u"\uAC00", u"\uB098", u"\uB098",     u"\uD558",       u"\uD7AF",
    u"\uB9D0", u" ",      u" ",      u"\n",     u"\u3000",     u"\u001C",       u"\u0085",
    u"\u2028", u"\u00A0", u"\u1680", u"a",      u",",          u"\u200B",       u"\uFEFF",
    u"\u3131", u"\uD7B0", u"\uABFF", u"\u2026", u"\U0001F600", u"\uAC00\uB098", u"\u00A1"};

constexpr std::size_t MAX_SYMBOLS = 2048;

[[noreturn]] void differs(const char* what)
{
    std::fprintf(stderr, "filter and reference differ: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    int min_repeats = 1 + data[0] % 5;
    if (data[0] >= 250)
        min_repeats = data[0] == 255 ? INT_MAX : 6 + (data[0] - 250) * 20;
    std::u16string text;
    for (std::size_t i = 1; i < size && i <= MAX_SYMBOLS; ++i)
        text += SYMBOLS[data[i] % SYMBOLS.size()];
    const std::string failure = reference::check_against_reference(text, min_repeats);
    if (!failure.empty())
        differs(failure.c_str());
    return 0;
}
