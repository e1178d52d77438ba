// Benchmark input generators; every one uses its own fixed seed.
#include "bench_inputs.h"

#include <bit>
#include <cstdio>
#include <random>

namespace {

// Builds the benchmark texts in UTF-16 from 64-bit Mersenne Twister draws or from fixed rules, so
// one length gives the same text on every run. The running-text generators append words through
// the helpers below until the text is long enough, then cut it to exactly `length` units, perhaps
// inside a word. The helpers draw from the caller's generator through `below`, so an added,
// dropped or reordered draw changes the text after it. Each character is one code unit, so the cut
// cannot split a surrogate pair.
constexpr char16_t SYLLABLE_FIRST = 0xAC00;
constexpr char16_t SYLLABLE_COUNT = 11172;
constexpr char16_t HA = 0xD558;
constexpr char16_t GA = 0xAC00;

// A word of one to four random syllables.
template <typename Below> std::u16string korean_word(Below& below)
{
    std::u16string word;
    for (std::size_t i = 1 + below(4); i > 0; --i)
        word.push_back(static_cast<char16_t>(SYLLABLE_FIRST + below(SYLLABLE_COUNT)));
    return word;
}

// A Korean word, repeated as transcript-like Korean repeats its words: about
// 2% two to six times with spaces between, 1% back to back.
template <typename Below> void add_korean_word(std::u16string& text, Below& below)
{
    const std::u16string word = korean_word(below);
    const std::uint64_t roll = below(100);
    if (roll < 2) {
        // Adds one copy fewer than the count drawn, because the last copy follows the branches
        // without a space: i = 5 gives four spaced copies here and the fifth below.
        for (std::size_t i = 2 + below(5); i > 1; --i)
            text += word + u' ';
    } else if (roll < 3) {
        for (std::size_t i = 1 + below(2); i > 0; --i)
            text += word;
    }
    text += word;
}

// A lower-case Latin word of two to nine letters.
template <typename Below> void add_latin_word(std::u16string& text, Below& below)
{
    for (std::size_t i = 2 + below(8); i > 0; --i)
        text.push_back(static_cast<char16_t>(u'a' + below(26)));
}

// An SRT time, 00:00:00,000 form, of `ms` milliseconds.
void add_srt_time(std::u16string& text, std::uint64_t ms)
{
    // Twelve characters and the terminator fit, with room for hours of up to five digits;
    // 3,723,004 ms becomes 01:02:03,004.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02u:%02u:%02u,%03u", unsigned(ms / 3'600'000),
                  unsigned(ms / 60'000 % 60), unsigned(ms / 1000 % 60), unsigned(ms % 1000));
    for (const char* c = buffer; *c != 0; ++c)
        text.push_back(static_cast<char16_t>(*c));
}

} // namespace

std::u16string transcript_like_korean(std::size_t length)
{
    std::mt19937_64 rng(20240601);
    // A plain remainder, because the standard distributions may give other results in other
    // library implementations; the bias is negligible for such small n.
    const auto below = [&](std::uint64_t n) { return rng() % n; };
    std::u16string text;
    text.reserve(length + 64);
    while (text.size() < length) {
        add_korean_word(text, below);
        const std::uint64_t after = below(100);
        if (after < 6)
            text += u", ";
        else if (after < 10)
            text += u".\n";
        else if (after < 11)
            text += u"? ";
        else
            text += u' ';
    }
    text.resize(length);
    return text;
}

std::u16string latin_text(std::size_t length)
{
    std::mt19937_64 rng(20240602);
    const auto below = [&](std::uint64_t n) { return rng() % n; };
    std::u16string text;
    text.reserve(length + 16);
    while (text.size() < length) {
        add_latin_word(text, below);
        const std::uint64_t after = below(100);
        text += after < 6 ? u", " : after < 10 ? u".\n" : u" ";
    }
    text.resize(length);
    return text;
}

std::u16string subtitle_srt(std::size_t length)
{
    std::mt19937_64 rng(20240604);
    const auto below = [&](std::uint64_t n) { return rng() % n; };
    std::u16string text;
    text.reserve(length + 256);
    std::uint64_t ms = 1000;
    // The length is tested only between blocks, so the final cut can leave the last block
    // incomplete.
    for (std::size_t index = 1; text.size() < length; ++index) {
        for (const char c : std::to_string(index))
            text.push_back(static_cast<char16_t>(c));
        text += u'\n';
        const std::uint64_t shown = 1200 + below(4000);
        add_srt_time(text, ms);
        text += u" --> ";
        add_srt_time(text, ms + shown);
        text += u'\n';
        // A gap of 100 to 1599 ms follows each block's 1200 to 5199 ms, so the times rise and
        // never overlap.
        ms += shown + 100 + below(1500);
        for (std::size_t line = 1 + below(2); line > 0; --line) {
            for (std::size_t words = 1 + below(7); words > 0; --words) {
                add_korean_word(text, below);
                if (words > 1)
                    text += below(100) < 8 ? u", " : u" ";
            }
            const std::uint64_t end = below(100);
            if (end < 15)
                text += u'.';
            else if (end < 22)
                text += u'?';
            else if (end < 25)
                text += u'!';
            text += u'\n';
        }
        text += u'\n';
    }
    text.resize(length);
    return text;
}

std::u16string korean_with_english(std::size_t length)
{
    std::mt19937_64 rng(20240605);
    const auto below = [&](std::uint64_t n) { return rng() % n; };
    std::u16string text;
    text.reserve(length + 64);
    while (text.size() < length) {
        if (below(100) < 15)
            add_latin_word(text, below);
        else
            add_korean_word(text, below);
        const std::uint64_t after = below(100);
        if (after < 6)
            text += u", ";
        else if (after < 10)
            text += u".\n";
        else if (after < 11)
            text += u"? ";
        else
            text += u' ';
    }
    text.resize(length);
    return text;
}

std::vector<BenchInput> pathological_families(std::size_t length)
{
    std::vector<BenchInput> families;
    std::string size = "/";
    size += std::to_string(length);

    std::mt19937_64 rng(20240603);
    std::u16string random;
    for (std::size_t i = 0; i < length; ++i)
        random.push_back(static_cast<char16_t>(SYLLABLE_FIRST + rng() % SYLLABLE_COUNT));
    families.push_back({"random_syllables" + size, random, 2});

    std::u16string thue_morse;
    // The parity of the one bits in i picks the syllable: the text starts HA GA GA HA GA HA HA GA,
    // and no block in it occurs three times in a row.
    for (std::size_t i = 0; i < length; ++i)
        thue_morse.push_back(std::popcount(i) % 2 ? GA : HA);
    families.push_back({"thue_morse" + size, thue_morse, 2});

    std::u16string previous(1, HA);
    std::u16string fibonacci = {HA, GA};
    // Each step appends the word before the last to the last one: HA GA, HA GA HA, HA GA HA HA GA.
    // The copy into `next` must come before the move that gives `fibonacci` away.
    while (fibonacci.size() < length) {
        std::u16string next = fibonacci;
        next.append(previous);
        previous = std::move(fibonacci);
        fibonacci = std::move(next);
    }
    fibonacci.resize(length);
    families.push_back({"fibonacci" + size, fibonacci, 2});

    families.push_back({"one_syllable" + size, std::u16string(length, HA), 2});

    const std::u16string word = u"정말너";
    std::u16string changed_end;
    while (changed_end.size() < length)
        changed_end += word;
    // At length 9 this leaves 정말너정말너정말무, the repetition broken only at the very end. back() needs
    // a length of at least 1.
    changed_end.resize(length);
    changed_end.back() = u'무';
    families.push_back({"word_changed_end" + size, changed_end, 2});

    std::u16string spaced;
    while (spaced.size() + 2 <= length)
        spaced += u"하 ";
    // The text holds at most length / 2 syllables, so a minimum of `length` repeats is out of
    // reach.
    families.push_back({"spaced_singles" + size, spaced, static_cast<int>(length)});
    return families;
}

BenchInput spaced_singles_in_chains(std::size_t length, std::size_t chain, int min_repeats)
{
    std::u16string text;
    // `chain` divides i and so must not be 0. With chain 3 the text runs 하 하 하.하 하 하. with each
    // full stop in place of a space; an odd length gives one unit less.
    for (std::size_t i = 1; text.size() + 2 <= length; ++i) {
        text.push_back(HA);
        text.push_back(i % chain == 0 ? u'.' : u' ');
    }
    return {"spaced_singles_in_chains/" + std::to_string(length), text, min_repeats};
}
