// The filter against the reference scan on a deterministic randomized table:
// texts over small alphabets of syllables, whitespace of several kinds, other
// characters and surrogate pairs, min_repeats 1 to 5 and a few large values,
// each checked by the shared reference comparison (both passes and the whole
// filter, under every scan setting, UTF-16 and UTF-8); the vector candidate
// flags of every vector kernel that the processor runs against the exact
// rule; the kernels' syllable searches against plain loops.
// Free of Qt, so that it also runs cross-compiled for ARM64.
#include "encoded_text.h"
#include "reference_check.h"
#include "repeat_candidates.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

namespace {

namespace hangul = quintara::hangul;

constexpr std::array<char16_t, 6> SYLLABLES = {0xAC00, 0xB098, 0xD558, 0xB9D0, 0xC815, 0xD7AF};
constexpr std::array<char16_t, 12> WHITESPACE = {0x0020, 0x000A, 0x0009, 0x3000, 0x001C, 0x0085,
                                                 0x00A0, 0x2028, 0x200A, 0x1680, 0x205F, 0x2000};
// Neighbours of both classes that belong to neither, and a digit.
constexpr std::array<char16_t, 10> OTHERS = {u'a',   u',',   u'7',   0x200B, 0xFEFF,
                                             0x3131, 0xABFF, 0xD7B0, 0x2060, 0x0084};

class CaseMaker {
public:
    explicit CaseMaker(std::uint64_t seed)
        : rng_(seed)
    {
    }

    std::size_t below(std::size_t n) { return static_cast<std::size_t>(rng_() % n); }

    // Code units drawn one by one, mostly syllables from `alphabet` of them.
    std::u16string scattered(std::size_t length, std::size_t alphabet)
    {
        std::u16string s;
        while (s.size() < length) {
            const std::size_t r = below(100);
            if (r < 72)
                s.push_back(SYLLABLES[below(alphabet)]);
            else if (r < 90)
                s.push_back(WHITESPACE[below(WHITESPACE.size())]);
            else if (r < 97)
                s.push_back(OTHERS[below(OTHERS.size())]);
            else
                s += u"\U0001F600";
        }
        return s;
    }

    // A few words of up to `longest` syllables repeated with separators, so
    // that spaced and back-to-back repeats are common.
    std::u16string worded(std::size_t words, std::size_t alphabet, std::size_t longest = 4)
    {
        std::array<std::u16string, 3> vocabulary;
        for (auto& word : vocabulary)
            word = syllables(1 + below(longest), alphabet);
        std::u16string s;
        for (std::size_t w = 0; w < words; ++w) {
            const std::u16string& word = vocabulary[below(vocabulary.size())];
            for (std::size_t r = 1 + below(5); r > 0; --r) {
                s += word;
                const std::size_t sep = below(12);
                if (sep < 5)
                    s.push_back(u' ');
                else if (sep < 6)
                    s += u"\u3000\n";
                else if (sep < 7)
                    s.push_back(OTHERS[below(OTHERS.size())]);
                else if (sep < 8)
                    s.push_back(WHITESPACE[below(WHITESPACE.size())]);
            }
        }
        return s;
    }

    // One root repeated into whitespace-separated stretches of a few copies
    // each: long chains of equal stretches.
    std::u16string chained(std::size_t stretches, std::size_t alphabet)
    {
        const std::u16string root = syllables(1 + below(3), alphabet);
        std::u16string s = syllables(below(3), alphabet);
        for (std::size_t i = 0; i < stretches; ++i) {
            for (std::size_t c = 1 + below(3); c > 0; --c)
                s += root;
            if (below(25) == 0)
                s.push_back(SYLLABLES[below(alphabet)]);
            s += below(6) == 0 ? u"\u2028 " : u" ";
        }
        return s;
    }

    // Subtitle-like and mixed text: index and timestamp lines, Latin words,
    // digits and punctuation beside words of up to `longest` syllables from a
    // small vocabulary, with runs of whitespace of every length up to twelve
    // code points between them, so that a repeat after a blank line, "\r\n"
    // or a long run meets stretch ends before letters, digits and marks.
    std::u16string subtitled(std::size_t pieces, std::size_t alphabet, std::size_t longest)
    {
        static constexpr std::array<const char16_t*, 8> NOT_HANGUL = {
            u"hello", u"OK", u"42", u"00:00:01,000 --> 00:00:03,500", u",", u".", u"?!", u"é"};
        std::array<std::u16string, 3> vocabulary;
        for (auto& word : vocabulary)
            word = syllables(1 + below(longest), alphabet);
        std::u16string s;
        for (std::size_t i = 0; i < pieces; ++i) {
            if (below(3) == 0)
                s += NOT_HANGUL[below(NOT_HANGUL.size())];
            else
                s += vocabulary[below(vocabulary.size())];
            const std::size_t gap = below(10);
            if (gap < 3)
                s.push_back(u' ');
            else if (gap < 4)
                s += u"\r\n";
            else if (gap < 5)
                s += u"\n\n";
            else if (gap < 8)
                for (std::size_t k = 1 + below(12); k > 0; --k)
                    s.push_back(WHITESPACE[below(WHITESPACE.size())]);
        }
        return s;
    }

    std::u16string syllables(std::size_t length, std::size_t alphabet)
    {
        std::u16string s;
        for (std::size_t i = 0; i < length; ++i)
            s.push_back(SYLLABLES[below(alphabet)]);
        return s;
    }

private:
    std::mt19937_64 rng_;
};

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

enum class Kind { short_scattered, long_scattered, repeated_words, chains, subtitles };

struct Row {
    const char* name;
    Kind kind;
    int cases;
    std::uint64_t seed;
};

constexpr Row ROWS[] = {
    {"scattered code units, short", Kind::short_scattered, 200000, 1},
    {"scattered code units, up to 300", Kind::long_scattered, 3000, 2},
    {"repeated words", Kind::repeated_words, 60000, 3},
    {"chains of equal stretches", Kind::chains, 8000, 4},
    {"subtitle-like and mixed text", Kind::subtitles, 20000, 7},
};

void against_reference(const Row& row)
{
    CaseMaker make(row.seed);
    for (int i = 0; i < row.cases; ++i) {
        const std::size_t alphabet = 1 + make.below(3);
        std::u16string text;
        switch (row.kind) {
        case Kind::short_scattered:
            text = make.scattered(make.below(32), alphabet);
            break;
        case Kind::long_scattered:
            text = make.scattered(make.below(300), 1 + make.below(2));
            break;
        case Kind::repeated_words:
            text = make.worded(make.below(12), alphabet);
            break;
        case Kind::chains:
            text = make.chained(10 + make.below(50), 1 + make.below(2));
            break;
        case Kind::subtitles:
            text = make.subtitled(make.below(40), alphabet, 1 + make.below(4));
            break;
        }
        // Chains also meet minimum counts far above what a few stretches hold.
        const int min_repeats = row.kind == Kind::chains && make.below(2) == 0
                                    ? 5 + int(make.below(150))
                                    : 1 + int(make.below(5));
        const std::string failure = reference::check_against_reference(text, min_repeats);
        if (!failure.empty()) {
            fail(row.name, "case " + std::to_string(i) + ", min_repeats " +
                               std::to_string(min_repeats) + ", " + failure +
                               " differs: " + readable(text));
            return;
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
    kernels_available();
    kernel_flags_cover_exact_flags(false);
    kernel_flags_cover_exact_flags(true);
    syllable_searches_match_plain_loops();
    std::printf("%s\n", failures == 0 ? "all passed" : "FAILED");
    return failures == 0 ? 0 : 1;
}
