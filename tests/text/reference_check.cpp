// The reference comparison loop.
#include "reference_check.h"

#include "hangul_repeat_scan.h"
#include "reference_scan.h"

#include <quintara/hangul_repeat_filter.h>
#include <string_view>
#include <vector>

namespace reference {

namespace {

// Computes the expected texts once with the plain scan, then runs the real filter under each entry
// of a settings table and stops at the first difference. Under each setting it tries the first
// pass, the second pass and the whole filter in turn, each over UTF-16 and then UTF-8. The filter
// reports the spans it keeps, so these are joined back into text before comparing. The returned
// string grows on the way out, naming the stage, the setting and the encoding; the entry points
// that take no settings are checked last.
struct Setting {
    const char* name;
    // Members that an entry leaves out keep their defaults, so {} is a run with the defaults
    // alone.
    quintara::hangul::ScanSettings settings;
};

// Every stretch through its runs, found from their Lyndon roots and by
// Main-Lorentz, all at once and window by window; short ones directly and long ones switching from
// the direct scan to the runs part-way; short rests by the direct scan instead of the literal rule;
// the defaults; the defaults with the exact candidate flags in place of the vector ones; the
// defaults with the kept spans handed on at every stretch where they can be.
const Setting SETTINGS[] = {
    {"every stretch through its runs",
     {.direct_stretch_limit = 0, .direct_budget = 0, .literal_short_rests = false}},
    {"every stretch through its runs, from Main-Lorentz",
     {.direct_stretch_limit = 0,
      .direct_budget = 0,
      .literal_short_rests = false,
      .lyndon_budget = 0}},
    {"runs beyond 3 syllables, budget 1",
     {.direct_stretch_limit = 3, .direct_budget = 1, .literal_short_rests = false}},
    {"every stretch through its runs, in windows of 8 starts",
     {.direct_stretch_limit = 0,
      .direct_budget = 0,
      .literal_short_rests = false,
      .runs_window = 8}},
    {"runs beyond 3 syllables, from Main-Lorentz, in windows of 5 starts",
     {.direct_stretch_limit = 3,
      .direct_budget = 1,
      .literal_short_rests = false,
      .lyndon_budget = 0,
      .runs_window = 5}},
    {"short rests by the direct scan", {.literal_short_rests = false}},
    {"defaults", {}},
    {"defaults, exact candidate flags", {.vector_prefilter = false}},
    {"defaults, kept spans handed on at every stretch", {.release_span = 1}},
};
// Span offsets count units of the text passed in, char16_t or bytes, so one template serves both
// encodings. Without a change the text itself is the result and kept is not read. Spans 0-1 and
// 3-4 of "abcd" give "ad".
template <typename Text>
Text joined(const Text& text, const std::vector<quintara::hangul::TextSpan>& kept, bool changed)
{
    if (!changed)
        return text;
    Text out;
    for (const quintara::hangul::TextSpan& span : kept)
        out.append(text, span.begin, span.end - span.begin);
    return out;
}

// Pass or filter over both encodings against `expected`; empty when equal.
template <typename Run>
std::string both_encodings(const std::u16string& text, const std::string& utf8,
                           const std::u16string& expected, Run run)
{
    std::vector<quintara::hangul::TextSpan> kept;
    bool changed = run(quintara::hangul::EncodedText::utf16(text), kept);
    if (joined(text, kept, changed) != expected)
        return "UTF-16";
    // The comparison above cannot see a run that reports a change yet keeps everything. A pass
    // only removes text, so a true result must go with a shorter one.
    if (changed != (expected.size() < text.size()))
        return "UTF-16 (changed only when shorter)";
    changed = run(quintara::hangul::EncodedText::utf8(utf8), kept);
    if (joined(utf8, kept, changed) != to_utf8(expected))
        return "UTF-8";
    return {};
}

} // namespace

// The branches follow the code point's size, one to four bytes, six bits in each continuation
// byte. U+AC00 takes the third branch and gives EA B0 80.
std::string utf8_of(char32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

std::string to_utf8(std::u16string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A high surrogate takes the next unit with it, and ++i keeps the loop from reading that
        // unit again. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The low half is not
        // checked, hence the need for well-formed input.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size())
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        out += utf8_of(c);
    }
    return out;
}

std::string check_against_reference(const std::u16string& text, int min_repeats)
{
    // The count includes the first occurrence, so min_repeats 1 asks for two. Widened before
    // adding, because INT_MAX + 1 would overflow an int.
    const std::uint64_t min_count = std::uint64_t(min_repeats) + 1;
    const std::u16string first = spaced_pass(text, min_count);
    const std::u16string second = adjacent_pass(first);
    const std::string utf8 = to_utf8(text);
    const std::string first_utf8 = to_utf8(first);
    for (const Setting& setting : SETTINGS) {
        const quintara::hangul::ScanSettings& s = setting.settings;
        std::string failure = both_encodings(text, utf8, first, [&](auto in, auto& kept) {
            return quintara::hangul::pass_spans(in, quintara::hangul::spaced_rules(min_repeats),
                                                kept, s);
        });
        if (!failure.empty())
            return std::string("first pass, ") + setting.name + ", " + failure;
        // Starts from the reference's first-pass text, so a failure here belongs to the second
        // pass alone.
        failure = both_encodings(first, first_utf8, second, [&](auto in, auto& kept) {
            return quintara::hangul::pass_spans(in, quintara::hangul::adjacent_rules(), kept, s);
        });
        if (!failure.empty())
            return std::string("second pass, ") + setting.name + ", " + failure;
        // Starts from the original text again, so the kept spans must account for the cuts of both
        // passes at once.
        failure = both_encodings(text, utf8, second, [&](auto in, auto& kept) {
            return quintara::hangul::filter_spans(in, min_repeats, kept, s);
        });
        if (!failure.empty())
            return std::string("whole filter, ") + setting.name + ", " + failure;
    }
    // The public interfaces.
    if (quintara::remove_strong_korean_repeats(text, min_repeats) != second)
        return "remove_strong_korean_repeats";
    if (quintara::remove_strong_korean_repeats_utf8(utf8, min_repeats) != to_utf8(second))
        return "remove_strong_korean_repeats_utf8";
    return {};
}

} // namespace reference
