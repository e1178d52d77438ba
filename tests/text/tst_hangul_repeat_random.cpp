// The filter against the reference scan on a deterministic randomized table:
// texts over small alphabets of syllables, whitespace of several kinds, other
// characters and surrogate pairs, min_repeats 1 to 5 and a few large values,
// each checked by the shared reference comparison (both passes and the whole
// filter, under every scan setting, UTF-16 and UTF-8), and the same for a
// table of one word repeated after the same whitespace; the vector candidate
// flags of every vector kernel that the processor runs against the exact
// rule; the kernels' syllable searches against plain loops; the UTF-8 tests
// of the classes against every code point; the public classes and the whole
// filter against the reference's lists for every code point.
// Free of Qt, so that it also runs cross-compiled for ARM64.
#include "encoded_text.h"
#include "encoded_views.h"
#include "kernels/candidate_masks.h"
#include "randomized_table.h"
#include "reference_check.h"
#include "reference_scan.h"
#include "repeat_candidates.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

namespace {

namespace hangul = quintara::hangul;

using randomized_table::CaseMaker;
using randomized_table::OTHERS;
using randomized_table::Row;
using randomized_table::ROWS;
using randomized_table::SYLLABLES;

std::string readable(const std::u16string& text)
{
    std::string out;
    char code[8];
    for (const char16_t c : text) {
        std::snprintf(code, sizeof code, "%04x ", unsigned(c));
        out += code;
    }
    return out;
}

int failures = 0;

void fail(const char* test, const std::string& message)
{
    ++failures;
    std::printf("FAIL %s: %s\n", test, message.c_str());
}

void against_reference(const Row& row)
{
    CaseMaker make(row.seed);
    for (int i = 0; i < row.cases; ++i) {
        const randomized_table::Case c = randomized_table::next_case(row, make);
        const std::string failure = reference::check_against_reference(c.text, c.min_repeats);
        if (!failure.empty()) {
            fail(row.name, "case " + std::to_string(i) + ", min_repeats " +
                               std::to_string(c.min_repeats) + ", " + failure +
                               " differs: " + readable(c.text));
            return;
        }
    }
}

// A word repeated after the same whitespace, run on past the count at which
// a count below the minimum is given up, with the whitespace changed once
// and the text ending inside an occurrence: where occurrences repeat the
// last one exactly they are counted many code units at a time, and that
// count must stop where the rule's own does.
void same_whitespace_repeats_against_reference()
{
    const char* test = "a word repeated after the same whitespace";
    const std::array<std::u16string, 3> words = {u"\uAC00", u"\uAC00\uB098", u"\uB098\uAC00\uB2E4"};
    const std::array<std::u16string, 3> spaces = {u" ", u"\u3000\n", u""};
    for (const std::u16string& word : words) {
        for (const std::u16string& space : spaces) {
            for (std::size_t repeats = 1; repeats <= 11; ++repeats) {
                // changed: the occurrence before which the whitespace is
                // another (0: none); cut: code units left off the end.
                for (std::size_t changed = 0; changed <= repeats; changed += 4) {
                    for (std::size_t cut = 0; cut < word.size(); ++cut) {
                        std::u16string text = u"\uB77C" + word;
                        for (std::size_t r = 1; r < repeats; ++r)
                            text += (r == changed ? u"\t" : space) + word;
                        text.resize(text.size() - cut);
                        for (const int min_repeats : {1, 2, 7, 8, 9}) {
                            const std::string failure =
                                reference::check_against_reference(text, min_repeats);
                            if (!failure.empty()) {
                                fail(test, "min_repeats " + std::to_string(min_repeats) + ", " +
                                               failure + " differs: " + readable(text));
                                return;
                            }
                        }
                    }
                }
            }
        }
    }
}

// Every vector kernel that this processor runs (kernels/kernels.h) may flag
// more positions than the exact rule, never fewer: a position it leaves out
// must not be able to start a match.
void kernel_flags_cover_exact_flags(bool utf8)
{
    const char* test =
        utf8 ? "kernel flags cover exact flags, UTF-8" : "kernel flags cover exact flags, UTF-16";
    CaseMaker make(utf8 ? 6 : 5);
    // Code points that the kernel takes loosely for whitespace or
    // syllables, or that sit next to the classes.
    const std::array<char16_t, 14> loose = {0x1FFF, 0x2500, 0x2FFF, 0x3001, 0x0000, 0x0001, 0x1680,
                                            0x0084, 0x00A1, 0x200B, 0xA000, 0xABFF, 0xD7B0, 0x2026};
    for (int i = 0; i < 6000; ++i) {
        // Words of up to ten syllables from all six reach the compared
        // distances that only a long rest needs.
        // Then subtitle-like and mixed text, where stretch ends meet Latin
        // words, digits and blank lines.
        std::u16string text =
            i >= 4000    ? make.subtitled(30 + make.below(80), 1 + make.below(3), 1 + make.below(9))
            : i % 3 == 0 ? make.scattered(100 + make.below(600), 1 + make.below(3))
            : i % 3 == 1 ? make.worded(20 + make.below(60), 1 + make.below(3))
                         : make.worded(20 + make.below(40), SYLLABLES.size(), 10);
        for (std::size_t j = make.below(8); j > 0; --j) {
            std::size_t at = make.below(text.size());
            if (at > 0 && text[at - 1] >= 0xD800 && text[at - 1] < 0xDC00)
                --at;
            if (text[at] >= 0xD800 && text[at] < 0xDC00)
                text.erase(at, 2);
            text.insert(text.begin() + at, loose[make.below(loose.size())]);
        }
        const std::string bytes = reference::to_utf8(text);
        const hangul::EncodedText encoded =
            utf8 ? hangul::EncodedText::utf8(bytes) : hangul::EncodedText::utf16(text);
        // Each block alone and in runs of blocks worked out at once.
        // Both ways of taking stretch ends before whitespace (the judged one
        // is the product's).
        for (const hangul::Kernel kernel : hangul::available_kernels()) {
            for (const bool judged : {true, false}) {
                const hangul::RepeatCandidates candidates(encoded, hangul::spaced_rules(1), kernel,
                                                          judged);
                for (std::size_t x = 0; x < encoded.size(); x += 64) {
                    std::array<std::uint64_t, 20> flags{};
                    const std::size_t count = candidates.blocks(x, flags);
                    const std::string where = std::string(hangul::kernel_name(kernel)) +
                                              (judged ? "" : ", space runs not judged") +
                                              ", case " + std::to_string(i) + ", block at ";
                    if (flags[0] != candidates.block(x)) {
                        fail(test, where + std::to_string(x) +
                                       " differs alone and in a run: " + readable(text));
                        return;
                    }
                    for (std::size_t k = 0; k < count; ++k) {
                        const std::uint64_t exact = candidates.block_scalar(x + 64 * k);
                        if ((flags[k] & exact) != exact) {
                            fail(test, where + std::to_string(x + 64 * k) +
                                           " misses flags: " + readable(text));
                            return;
                        }
                    }
                }
            }
        }
    }
}

// A word, whitespace that ends at a syllable, and the word again, at every
// byte of a run of blocks that the kernel works out at once (from the
// second block, where the text allows a run), in text that
// has no other stretch end: the end before the whitespace must stay
// wherever the run's class words split it from the bytes after it.
void kernel_flags_keep_ends_at_every_offset()
{
    const char* test = "kernel flags keep stretch ends at every offset of a run";
    const std::array<std::u16string, 5> spaces = {u"\n\n", u" \u3000", u"\u3000", u"\r\n",
                                                  u"  \t "};
    for (const std::u16string& space : spaces) {
        for (std::size_t at = 0; at < 16 * 64 + 40; ++at) {
            const std::u16string text = std::u16string(64 + at, u'x') + u"\uAC00\uB098" + space +
                                        u"\uAC00\uB098" + std::u16string(16 * 64 + 140 - at, u'x');
            const std::string bytes = reference::to_utf8(text);
            const hangul::EncodedText encoded = hangul::EncodedText::utf8(bytes);
            for (const hangul::Kernel kernel : hangul::available_kernels()) {
                const hangul::RepeatCandidates candidates(encoded, hangul::spaced_rules(1), kernel);
                std::array<std::uint64_t, 20> flags{};
                const std::size_t count = candidates.blocks(64, flags);
                if (count != hangul::kernels::RUN_BLOCKS) {
                    fail(test, "the kernel works out " + std::to_string(count) +
                                   " blocks at once, not a whole run");
                    return;
                }
                for (std::size_t k = 0; k < count; ++k) {
                    const std::uint64_t exact = candidates.block_scalar(64 + 64 * k);
                    if ((flags[k] & exact) != exact) {
                        fail(test, std::string(hangul::kernel_name(kernel)) + ", word at " +
                                       std::to_string(64 + at) + ", block at " +
                                       std::to_string(64 + 64 * k) +
                                       " misses flags: " + readable(text));
                        return;
                    }
                }
            }
        }
    }
}

// The syllable searches of every vector kernel against plain loops, on long
// texts of other characters with a few syllables or runs of them (the
// class's ends among them) anywhere, so that the vector steps meet them at
// every lane and near the text's end: the next syllable in UTF-16 and
// UTF-8, and the end of a run of syllables in UTF-16.
void syllable_searches_match_plain_loops()
{
    const char* test = "syllable searches of every kernel";
    CaseMaker make(7);
    constexpr std::array<char16_t, 6> near = {0xABFF, 0xAC00, 0xD7AF, 0xD7B0, u'a', 0x3000};
    for (int i = 0; i < 400; ++i) {
        const bool runs = i % 2 == 1;
        std::u16string text(1 + make.below(300), runs ? char16_t{0xAC00} : u'x');
        for (std::size_t j = make.below(4); j > 0; --j)
            text[make.below(text.size())] = near[make.below(near.size())];
        // Every fourth text also holds many code points whose UTF-8 lead
        // byte is a syllable's (U+ABFF, U+D7B0) beside the syllables, so that
        // one vector step meets several such bytes before its first syllable.
        if (i % 4 == 2) {
            for (std::size_t j = make.below(24); j > 0; --j)
                text[make.below(text.size())] = near[make.below(4)];
        }
        const std::string bytes = reference::to_utf8(text);
        const hangul::EncodedText utf16 = hangul::EncodedText::utf16(text);
        const hangul::EncodedText utf8 = hangul::EncodedText::utf8(bytes);
        for (const hangul::Kernel kernel : hangul::available_kernels()) {
            const std::string where = std::string(hangul::kernel_name(kernel)) + ", case " +
                                      std::to_string(i) + ", from ";
            std::size_t syllable = text.size();
            std::size_t non_syllable = text.size();
            for (std::size_t from = text.size(); from-- > 0;) {
                if (hangul::is_syllable(text[from]))
                    syllable = from;
                else
                    non_syllable = from;
                if (utf16.find_syllable(from, kernel) != syllable ||
                    utf16.find_non_syllable(from, kernel) != non_syllable) {
                    fail(test, where + std::to_string(from) + " in UTF-16: " + readable(text));
                    return;
                }
            }
            // From every byte, also those inside a code point.
            const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
            std::size_t lead = bytes.size();
            for (std::size_t from = bytes.size(); from-- > 0;) {
                if (hangul::utf8_syllable_at(s, bytes.size(), from))
                    lead = from;
                if (utf8.find_syllable(from, kernel) != lead) {
                    fail(test,
                         where + "byte " + std::to_string(from) + " in UTF-8: " + readable(text));
                    return;
                }
            }
        }
    }
}

// The UTF-8 tests of the syllable class and of the whitespace after a word
// against the classes of the code points: every code point, alone, before a
// space and a syllable, and with the text cut after its first bytes, looked
// at from every byte.
void utf8_classes_match_code_points()
{
    const char* test = "UTF-8 classes of every code point";
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        std::u16string point;
        if (c > 0xFFFF) {
            point += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            point += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            point += static_cast<char16_t>(c);
        }
        const std::string alone = reference::to_utf8(point);
        const std::string bytes = alone + reference::to_utf8(u" \uAC00");
        const hangul::EncodedText text = hangul::EncodedText::utf8(bytes);
        const hangul::Utf8View view(text);
        const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
        const bool syllable = c <= 0xFFFF && hangul::is_syllable(static_cast<char16_t>(c));
        for (std::size_t from = 0; from < alone.size(); ++from) {
            // The text cut after n bytes: a lead with fewer than three
            // bytes left starts no syllable.
            for (std::size_t n = from + 1; n <= bytes.size(); ++n) {
                const bool expected = from == 0 && syllable && n >= 3;
                if (hangul::utf8_syllable_at(s, n, from) != expected) {
                    fail(test, "syllable at byte " + std::to_string(from) + " of " +
                                   std::to_string(n) + ", U+" + readable(point));
                    return;
                }
            }
        }
        for (const std::size_t from : {std::size_t{0}, alone.size()}) {
            if (view.skip_whitespace(from) != text.skip_whitespace(from)) {
                fail(test,
                     "whitespace from byte " + std::to_string(from) + ", U+" + readable(point));
                return;
            }
        }
    }
}

// The public classes against the reference's lists for every code point, and
// every code point of the Basic Multilingual Plane (surrogates aside) between
// and around occurrences, through the whole filter: a class member missing
// or one too many shows as a result that differs from the reference's.
void classes_of_every_code_point()
{
    const char* test = "classes of every code point";
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        const bool in_bmp = c <= 0xFFFF;
        if (quintara::is_repeat_whitespace(c) !=
                (in_bmp && reference::is_whitespace(static_cast<char16_t>(c))) ||
            quintara::is_hangul_syllable(c) !=
                (in_bmp && reference::is_syllable(static_cast<char16_t>(c)))) {
            fail(test, "public class of U+" + readable(std::u16string(1, char16_t(c))));
            return;
        }
    }
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const char16_t u = static_cast<char16_t>(c);
        // Between single syllables and words, in runs, and before a square.
        const std::u16string text = std::u16string(u"하") + u + u"하" + u + u + u"하 안녕" + u +
                                    u"안녕" + u + u"안녕" + u + u + u + u + u"정말정말";
        for (const int min_repeats : {1, 2}) {
            const std::u16string expected = reference::filter(text, min_repeats);
            const bool same_utf16 =
                quintara::remove_strong_korean_repeats(text, min_repeats) == expected;
            const bool same_utf8 =
                quintara::remove_strong_korean_repeats_utf8(
                    reference::to_utf8(text), min_repeats) == reference::to_utf8(expected);
            if (!same_utf16 || !same_utf8) {
                fail(test, "U+" + readable(std::u16string(1, u)) + " in " + readable(text) +
                               (same_utf16 ? ": UTF-8" : ": UTF-16"));
                return;
            }
        }
    }
}

// The vector kernels this processor runs, which the two checks above hold
// to the scalar code; on x86-64 and ARM64 there is at least the base one.
void kernels_available()
{
    std::string names;
    for (const hangul::Kernel kernel : hangul::available_kernels())
        names += std::string(" ") + hangul::kernel_name(kernel);
    std::printf("kernels checked:%s\n", names.c_str());
#if defined(__x86_64__) || defined(__aarch64__)
    if (names.empty())
        fail("kernels available", "no vector kernel on this processor");
#endif
}

} // namespace

int main()
{
    for (const Row& row : ROWS)
        against_reference(row);
    same_whitespace_repeats_against_reference();
    kernels_available();
    kernel_flags_cover_exact_flags(false);
    kernel_flags_cover_exact_flags(true);
    kernel_flags_keep_ends_at_every_offset();
    syllable_searches_match_plain_loops();
    utf8_classes_match_code_points();
    classes_of_every_code_point();
    std::printf("%s\n", failures == 0 ? "all passed" : "FAILED");
    return failures == 0 ? 0 : 1;
}
