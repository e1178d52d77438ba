// libFuzzer target: the filter against the reference scan. The first byte
// chooses min_repeats, each later byte one symbol of a small alphabet
// (syllables, whitespace of several kinds, other characters, a surrogate
// pair), so that repeats are common. Both passes are compared under the
// direct scan and under the runs, and the whole filter under its defaults.
#include "hangul_repeat_core.h"
#include "hangul_repeat_passes.h"
#include "reference_scan.h"

#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr std::array<const char16_t*, 24> SYMBOLS = {
    u"\uAC00", u"\uAC00", u"\uAC00", u"\uB098", u"\uB098",     u"\uD558",
    u"\uD7AF", u"\uB9D0", u" ",      u" ",      u"\n",         u"\u3000",
    u"\u001C", u"\u0085", u"\u2028", u"\u00A0", u"a",          u",",
    u"\u200B", u"\uFEFF", u"\u3131", u"\uD7B0", u"\U0001F600", u"\uAC00\uB098"};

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

    const std::uint64_t min_count = std::uint64_t(min_repeats) + 1;
    const std::u16string first = reference::spaced_pass(text, min_count);
    const std::u16string second = reference::adjacent_pass(first);
    const hangul::ScanOptions ways[] = {{0, 0}, {3, 1}, {}};
    for (const hangul::ScanOptions& options : ways) {
        std::u16string out;
        if (!hangul::collapse_spaced_repeats(text, min_count, out, options))
            out = text;
        if (out != first)
            differs("first pass");
        std::u16string out2;
        if (!hangul::collapse_adjacent_repeats(first, out2, options))
            out2 = first;
        if (out2 != second)
            differs("second pass");
    }
    if (hangul::remove_strong_korean_repeats(text, min_repeats) != second)
        differs("whole filter");
    return 0;
}
