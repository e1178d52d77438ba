// The randomized table of texts that the filter is checked against the
// reference scan on: texts over small alphabets of syllables, whitespace of
// several kinds, other characters and surrogate pairs, with min_repeats 1 to
// 5 and a few large values, each row from its own fixed seed. Shared by the
// C++ randomized test and the Python module's test.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <utility>

namespace randomized_table {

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

struct Case {
    std::u16string text;
    int min_repeats;
};

// The next case of `row` from `make`, which the row's seed started.
inline Case next_case(const Row& row, CaseMaker& make)
{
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
    return Case{.text = std::move(text), .min_repeats = min_repeats};
}

} // namespace randomized_table
