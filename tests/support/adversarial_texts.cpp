// The adversarial families' texts, each from its own fixed seed; the header
// says what each one drives.
#include "adversarial_texts.h"

#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <stdexcept>

namespace adversarial {

namespace {

// Builds reproducible UTF-16 texts for stressing a search for repeated syllables and words. A
// table joins a family's description to a seed and a maker function; families() hands out the
// descriptions, and make_text finds the entry by name, seeds a new generator, runs the maker and
// cuts the result to length. Makers therefore only have to reach the requested length and may
// overshoot it. The tables are built on first use and not changed afterwards, and no generator
// outlives a call, so a text depends on the family's name and the length alone.
constexpr char16_t SYLLABLE_FIRST = 0xAC00;
// The Hangul syllables fill U+AC00 to U+D7A3 without gaps (0xAC00 + 11171 = 0xD7A3). They end
// below the surrogates, so one syllable is one code unit and lengths can be counted in either.
constexpr std::uint64_t SYLLABLE_COUNT = 11172;
constexpr char16_t GA = u'가';
constexpr char16_t NA = u'나';
// Often used as the outsider: random texts over two syllables hold only GA and NA, and Thue-Morse
// texts only GA and HA, so a DA beside them is sure to break a repeat.
constexpr char16_t DA = u'다';
constexpr char16_t HA = u'하';
constexpr int NEVER = std::numeric_limits<int>::max();

using Random = std::mt19937_64;

// A number in [low, high], from `random`.
std::size_t between(Random& random, std::size_t low, std::size_t high)
{
    // Both ends are included: for 2 and 4 the remainder is 0 to 2 and the result 2 to 4. `low`
    // must not exceed `high`. The plain remainder keeps texts the same on all standard libraries,
    // since the standard fixes the output of mt19937_64 but not that of its distributions.
    return low + static_cast<std::size_t>(random() % (high - low + 1));
}

char16_t any_syllable(Random& random)
{
    return static_cast<char16_t>(SYLLABLE_FIRST + random() % SYLLABLE_COUNT);
}

// One of the first `count` of 가, 나, 다.
char16_t small_syllable(Random& random, std::size_t count)
{
    // `count` must be 1 to 3: zero would divide by zero, and more would read past the array. With
    // 2, DA never comes up.
    static constexpr char16_t SMALL[] = {GA, NA, DA};
    return SMALL[random() % count];
}

// Draws from the whole syllable range, so accidental repeats are rare but possible. A length of 0
// gives an empty word and uses no random number.
std::u16string random_word(Random& random, std::size_t length)
{
    std::u16string word;
    for (std::size_t i = 0; i < length; ++i)
        word.push_back(any_syllable(random));
    return word;
}

std::u16string random_over(Random& random, std::size_t count, std::size_t length)
{
    std::u16string text;
    text.reserve(length);
    for (std::size_t i = 0; i < length; ++i)
        text.push_back(small_syllable(random, count));
    return text;
}

bool thue_morse_at(std::size_t i)
{
    // The letter is the parity of the 1 bits of the index: 3 is binary 11 and gives false, 7 is
    // binary 111 and gives true. The word starts 0110 1001.
    return std::popcount(i) % 2 != 0;
}

std::u16string thue_morse(std::size_t length)
{
    std::u16string text;
    text.reserve(length);
    for (std::size_t i = 0; i < length; ++i)
        text.push_back(thue_morse_at(i) ? GA : HA);
    return text;
}

// The square-free word over three letters: the number of 1s between two
// consecutive 0s of the Thue-Morse word (2102012...).
std::u16string square_free_ternary(std::size_t length)
{
    std::u16string text;
    text.reserve(length);
    std::size_t ones = 0;
    // Starts at 1 because index 0 is itself a 0 and opens the first gap. Indexes 1 and 2 are 1s
    // and index 3 is a 0, so the first letter stands for 2.
    for (std::size_t i = 1; text.size() < length; ++i) {
        if (thue_morse_at(i)) {
            ++ones;
        } else {
            static constexpr char16_t LETTERS[] = {GA, NA, DA};
            // `ones` stays within the array because the Thue-Morse word holds no cube, so three 1s
            // never follow one another.
            text.push_back(LETTERS[ones]);
            ones = 0;
        }
    }
    return text;
}

// Each word is the one before it followed by the one before that, with lengths 2, 3, 5, 8 and so
// on. The result is the first that is long enough: asking for 4 gives 5, and even 0 gives 2.
std::u16string fibonacci(std::size_t length)
{
    std::u16string previous(1, HA);
    std::u16string word = {HA, GA};
    while (word.size() < length) {
        std::u16string next = word;
        next += previous;
        // Both old words have already been copied into `next`, so they can be given up now; `word`
        // must be moved out before it is overwritten.
        previous = std::move(word);
        word = std::move(next);
    }
    return word;
}

// The fixed point of a -> ab, b -> ac, c -> a.
std::u16string tribonacci(std::size_t length)
{
    std::u16string word(1, GA);
    while (word.size() < length) {
        std::u16string next;
        // A letter becomes at most two, so twice the old size is enough. The words grow as a, ab,
        // abac, abacaba, each one starting with the one before.
        next.reserve(word.size() * 2);
        for (const char16_t letter : word) {
            next.push_back(GA);
            if (letter == GA)
                next.push_back(NA);
            else if (letter == NA)
                next.push_back(DA);
        }
        word = std::move(next);
    }
    return word;
}

std::u16string repeated(const std::u16string& word, std::size_t times)
{
    std::u16string text;
    text.reserve(word.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        text += word;
    return text;
}

// The text of one family, at least `length` code units; cut to `length`
// by make_text.
using Maker = std::function<std::u16string(Random&, std::size_t)>;

struct Entry {
    Family family;
    // Makers that draw nothing carry a seed too, so the table has one shape. Changing a seed
    // alters only this family's text.
    std::uint64_t seed;
    Maker make;
};

// No spaces are written, so the text is one stretch. Each round adds 2 to 4 random syllables and
// then one syllable four times, 6 to 8 code units in all.
std::u16string make_cuts_in_long_stretch(Random& random, std::size_t length)
{
    std::u16string text;
    while (text.size() < length) {
        text += random_word(random, between(random, 2, 4));
        text += std::u16string(4, any_syllable(random));
    }
    return text;
}

std::u16string make_word_cuts_in_long_stretch(Random& random, std::size_t length)
{
    std::u16string text;
    while (text.size() < length) {
        // The word is drawn once and then copied, so the four copies are identical; drawing inside
        // the repetition would leave nothing periodic.
        text += repeated(random_word(random, between(random, 2, 3)), 4);
        text += random_word(random, between(random, 1, 3));
    }
    return text;
}

std::u16string make_cuts_in_two_syllable_stretch(Random& random, std::size_t length)
{
    std::u16string text;
    while (text.size() < length) {
        text += random_over(random, 2, between(random, 2, 6));
        // DA cannot occur in the part before it, and that part is never empty, so these runs are
        // exactly four long.
        text += std::u16string(4, DA);
    }
    return text;
}

std::u16string make_cuts_across_every_stretch(Random& random, std::size_t length)
{
    std::u16string text;
    char16_t syllable = any_syllable(random);
    while (text.size() < length) {
        for (int i = 0; i < 3; ++i) {
            text.push_back(syllable);
            text.push_back(u' ');
        }
        text.push_back(syllable);
        // The new syllable is joined to the old one and then opens the next round. With s followed
        // by t, the text reads "s s s st t t t tu ", so the copies of t begin at the end of one
        // stretch and finish at the start of another.
        syllable = any_syllable(random);
        text.push_back(syllable);
        text.push_back(u' ');
    }
    return text;
}

std::u16string make_squares_never_cubes(Random& random, std::size_t length)
{
    // A word's syllables differ from one another, so that its square holds
    // no cube (a word of two equal syllables would make a cube of one).
    std::u16string text;
    while (text.size() < length) {
        std::u16string word = random_word(random, between(random, 2, 8));
        // A syllable is redrawn until its first occurrence in the word is its own position. At
        // most seven others come before it, so a free one is found quickly.
        for (std::size_t i = 1; i < word.size(); ++i)
            while (word.find(word[i]) < i)
                word[i] = any_syllable(random);
        text += repeated(word, 2);
    }
    return text;
}

std::u16string make_squares_over_three_syllables(Random& random, std::size_t length)
{
    const std::u16string source = square_free_ternary(length + 64);
    std::u16string text;
    for (std::size_t at = 0; text.size() < length;) {
        const std::size_t size = between(random, 2, 12);
        if (at + size > source.size())
            at = 0;
        // A piece of a square-free word holds no square itself, so the doubling is what creates
        // one. Moving on by `size` makes the next piece continue the source where this one ended.
        text += repeated(source.substr(at, size), 2);
        at += size;
    }
    return text;
}

std::u16string make_many_seeds(Random& random, std::size_t length)
{
    std::u16string text;
    while (text.size() < length) {
        text += random_word(random, between(random, 0, 10));
        // The repeat has random syllables around it, or none when 0 is drawn, so a stretch has 4
        // to 28 syllables and its repeat may touch either end.
        text += repeated(random_word(random, between(random, 2, 4)), 2);
        text += random_word(random, between(random, 0, 10));
        text += random() % 2 ? u", " : u" ";
    }
    return text;
}

std::u16string make_runs_of_every_period(Random& random, std::size_t length)
{
    std::u16string text;
    // The period goes from 1 to 128 and back to 1, since 128 % 128 + 1 is 1. The number of copies
    // follows from it: 3 for period 1, 4 for 2, 5 for 3, 2 for 4.
    for (std::size_t p = 1; text.size() < length; p = p % 128 + 1)
        text += repeated(random_over(random, 3, p), 2 + p % 4);
    return text;
}

std::u16string make_tiny_stretches(Random& random, std::size_t length)
{
    std::u16string text;
    while (text.size() < length) {
        // Lengths stop at 16 here and start at 17 in make_short_stretches, so the two families
        // meet without overlapping.
        text += random_over(random, 2, between(random, 1, 16));
        text.push_back(u' ');
    }
    return text;
}

std::u16string make_short_stretches(Random& random, std::size_t length)
{
    std::u16string text;
    while (text.size() < length) {
        text += random_over(random, 2, between(random, 17, 64));
        text += u". ";
    }
    return text;
}

// The generator is left unnamed because nothing is drawn; the parameter stays so that the function
// fits Maker.
std::u16string make_spaced_singles(Random&, std::size_t length)
{
    std::u16string text;
    text.reserve(length + 2);
    while (text.size() < length)
        text += u"하 ";
    return text;
}

std::u16string make_spaced_singles_in_chains(Random&, std::size_t length)
{
    std::u16string text;
    text.reserve(length + 2);
    // Counting from 1 puts the full stop after the 1,500th syllable, so the chain has one first
    // occurrence and 1,499 repeats. Counting from 0 would end the first chain after a single
    // syllable.
    for (std::size_t i = 1; text.size() < length; ++i) {
        text.push_back(HA);
        text.push_back(i % 1500 == 0 ? u'.' : u' ');
    }
    return text;
}

std::u16string make_spaced_word_chains(Random& random, std::size_t length)
{
    std::u16string text;
    while (text.size() < length) {
        // The space is part of the repeated unit, so the copies stay separate stretches. One round
        // adds 2,000 to 4,000 code units, and a shorter text is cut inside its first chain.
        const std::u16string word = random_word(random, between(random, 1, 3)) + u' ';
        text += repeated(word, 1000);
    }
    return text;
}

std::u16string make_chains_root_mismatch(Random& random, std::size_t length)
{
    static const std::u16string ROOTS[] = {u"하", u"가나", u"정말너"};
    std::u16string text;
    while (text.size() < length) {
        const std::u16string& root = ROOTS[random() % 3];
        for (std::size_t stretches = between(random, 2, 40); stretches > 0; --stretches) {
            text += repeated(root, between(random, 1, 6));
            // About half of the stretches get this extra syllable. It occurs in none of the roots,
            // so it never looks like the start of another copy.
            if (random() % 2)
                text.push_back(DA);
            text.push_back(u' ');
        }
    }
    return text;
}

std::u16string make_long_whitespace_runs(Random& random, std::size_t length)
{
    static constexpr char16_t SPACES[] = {u' ', u'\t', u'\n', u'\u3000', u'\u00A0'};
    std::u16string text;
    while (text.size() < length) {
        text += random() % 4 ? u"하" : u"하하";
        // The loop draws its length once, at the start. The remainder below must match the size of
        // SPACES, here and in the next maker.
        for (std::size_t i = between(random, 1, 4000); i > 0; --i)
            text.push_back(SPACES[random() % 5]);
    }
    return text;
}

std::u16string make_mixed_whitespace_chains(Random& random, std::size_t length)
{
    static constexpr char16_t SPACES[] = {u' ', u'\u3000', u'\u00A0', u'\u2028', u'\t', u'\n'};
    std::u16string word = u"하";
    std::u16string text;
    while (text.size() < length) {
        // The word changes about once in 500 rounds, so chains are long but vary in length, while
        // the whitespace between the copies is drawn anew.
        if (random() % 500 == 0)
            word = random_word(random, between(random, 1, 2));
        text += word;
        for (std::size_t i = between(random, 1, 3); i > 0; --i)
            text.push_back(SPACES[random() % 6]);
    }
    return text;
}

std::u16string make_long_stretch_then_same_root(Random& random, std::size_t length)
{
    static const std::u16string ROOTS[] = {u"하", u"가나", u"정말너"};
    std::u16string text;
    while (text.size() < length) {
        const std::u16string& root = ROOTS[random() % 3];
        // Dividing by the root's size keeps stretches about equally long for any root: a draw of
        // 2,000 gives 2,000 copies of one syllable or 666 of three.
        const std::size_t copies = between(random, 2000, 20000) / root.size();
        text += repeated(root, copies);
        text.push_back(u' ');
        // The second stretch is shorter by up to two copies and then ends in a syllable foreign to
        // the root. With at least 666 copies the subtraction cannot wrap below zero.
        text += repeated(root, copies - between(random, 0, 2));
        text += u"다 ";
    }
    return text;
}

std::u16string make_thue_morse_stretches_spaced(Random&, std::size_t length)
{
    const std::u16string stretch = thue_morse(4096);
    std::u16string changed = stretch;
    // Only the last of 4,096 syllables differs, so a comparison from the front finds the mismatch
    // at the very end. The changed syllable is at index 12,289, so texts shorter than 12,290 do
    // not contain it.
    changed.back() = DA;
    std::u16string text;
    while (text.size() < length)
        text += stretch + u' ' + stretch + u' ' + changed + u' ';
    return text;
}

const std::vector<Entry>& entries()
{
    // Built once, on the first call, and kept until the program ends, so the reference returned
    // stays valid.
    static const std::vector<Entry> table = [] {
        const std::vector<int> usual = {1, 2, 3};
        const std::vector<int> spaced = {1, 2, 3, NEVER};
        std::vector<Entry> made = {
            {{"one_syllable", "first pass: one period over the whole stretch", usual},
             101,
             [](Random&, std::size_t length) { return std::u16string(length, HA); }},
            {{"one_syllable_then_different",
              "first pass: every count runs to the end of the stretch, which breaks the period",
              usual},
             102,
             [](Random&, std::size_t length) {
                 std::u16string text(length, HA);
                 // back() on an empty string is undefined, and a length of 0 is a possible
                 // request.
                 if (!text.empty())
                     text.back() = GA;
                 return text;
             }},
            {{"random_two_syllables",
              "every stage: a square or cube at nearly every position; first-pass cuts every "
              "few syllables in one stretch",
              usual},
             103,
             [](Random& random, std::size_t length) { return random_over(random, 2, length); }},
            {{"random_three_syllables",
              "direct scan's budget and the runs: short squares everywhere, cubes rarer", usual},
             104,
             [](Random& random, std::size_t length) { return random_over(random, 3, length); }},
            {{"random_syllables", "every stage's cost per position when almost nothing repeats",
              usual},
             105,
             [](Random& random, std::size_t length) {
                 std::u16string text;
                 text.reserve(length);
                 for (std::size_t i = 0; i < length; ++i)
                     text.push_back(any_syllable(random));
                 return text;
             }},
            {{"thue_morse",
              "second pass: overlap-free, a square everywhere and no cube; with 1, first-pass "
              "cuts throughout one stretch",
              usual},
             106,
             [](Random&, std::size_t length) { return thue_morse(length); }},
            {{"square_free_ternary",
              "direct scan and runs finder: every position flagged, long near-matches, "
              "no square at all",
              usual},
             107,
             [](Random&, std::size_t length) { return square_free_ternary(length); }},
            {{"fibonacci", "runs from Lyndon roots: the most runs, long extensions", usual},
             108,
             [](Random&, std::size_t length) { return fibonacci(length); }},
            {{"tribonacci",
              "runs from Lyndon roots over three syllables, and Main-Lorentz past its budget",
              usual},
             109,
             [](Random&, std::size_t length) { return tribonacci(length); }},
            {{"word_changed_end",
              "direct scan: one long run whose last period breaks, every count fails late", usual},
             110,
             [](Random&, std::size_t length) {
                 // The extra copy makes up for the division rounding down: for 10 it gives four
                 // copies, 12 code units. The cut must come before the last syllable is replaced,
                 // or make_text would cut the replacement off.
                 std::u16string text = repeated(u"정말너", length / 3 + 1);
                 text.resize(length);
                 if (!text.empty())
                     text.back() = u'무';
                 return text;
             }},
            {{"cuts_in_long_stretch",
              "second pass assembly: a first-pass cut every few syllables of one long stretch",
              usual},
             111,
             make_cuts_in_long_stretch},
            {{"word_cuts_in_long_stretch",
              "second pass assembly: a word of 2-3 syllables four times, cut, every few "
              "syllables",
              usual},
             112,
             make_word_cuts_in_long_stretch},
            {{"cuts_in_two_syllable_stretch",
              "second pass assembly and its runs: first-pass cuts in a stretch full of squares",
              usual},
             113,
             make_cuts_in_two_syllable_stretch},
            {{"cuts_across_every_stretch",
              "span release and the cut lists: every match reaches into the next stretch", usual},
             114,
             make_cuts_across_every_stretch},
            {{"squares_never_cubes",
              "second pass: a square every few syllables of one stretch, nothing for the first "
              "with 2",
              usual},
             115,
             make_squares_never_cubes},
            {{"squares_over_three_syllables",
              "second pass and runs: squares of square-free factors, overlapping near-squares",
              usual},
             116,
             make_squares_over_three_syllables},
            {{"many_seeds", "second pass seeds: one back-to-back repeat in every short stretch",
              usual},
             117,
             make_many_seeds},
            {{"runs_of_every_period",
              "runs finder and sweep: runs of every period 1-128, touching and nested", usual},
             118,
             make_runs_of_every_period},
            {{"tiny_stretches_two_syllables",
              "literal strategy: flagged short rests and counts across single spaces", usual},
             119,
             make_tiny_stretches},
            {{"short_stretches_two_syllables",
              "direct scan without a budget: stretches of 17-64 syllables full of repeats", usual},
             120,
             make_short_stretches},
            {{"spaced_singles",
              "chain following: one chain over the whole text, also a count never reached", spaced},
             121,
             make_spaced_singles},
            {{"spaced_singles_in_chains",
              "chain following: chains of 1,500, matched (1,499) and just missed (1,500)",
              {1, 2, 3, 1499, 1500}},
             122,
             make_spaced_singles_in_chains},
            {{"spaced_word_chains",
              "chain following: chains of 1,000 words of 1-3 syllables, count just above",
              {1, 2, 3, 1000}},
             123,
             make_spaced_word_chains},
            {{"chains_root_mismatch",
              "chain following: stretches of one root whose ends differ by a syllable", usual},
             124,
             make_chains_root_mismatch},
            {{"long_whitespace_runs",
              "chain following: runs of up to 4,000 whitespace code points between occurrences",
              spaced},
             125,
             make_long_whitespace_runs},
            {{"mixed_whitespace_chains",
              "chain following and UTF-8: U+3000, U+00A0, U+2028, tab, line feed between "
              "occurrences",
              spaced},
             126,
             make_mixed_whitespace_chains},
            {{"long_stretch_then_same_root",
              "chain following: long periodic rests whose unit goes on into the next stretch",
              usual},
             127,
             make_long_stretch_then_same_root},
            {{"thue_morse_stretches_spaced",
              "chain following: every rest compared with the next stretch's start", usual},
             128,
             make_thue_morse_stretches_spaced},
        };
        return made;
    }();
    return table;
}

} // namespace

const std::vector<Family>& families()
{
    static const std::vector<Family> list = [] {
        std::vector<Family> made;
        // Copies the descriptions in table order and leaves out seeds and makers, so callers can
        // get a text only through make_text.
        for (const Entry& entry : entries())
            made.push_back(entry.family);
        return made;
    }();
    return list;
}

std::u16string make_text(const Family& family, std::size_t length)
{
    for (const Entry& entry : entries()) {
        // Only the name is compared; the other members of the family passed in have no effect on
        // the text.
        if (entry.family.name != family.name)
            continue;
        // A new generator for each call keeps the text independent of which texts were made before
        // it.
        Random random(entry.seed);
        std::u16string text = entry.make(random, length);
        // Relies on the maker having reached `length`: resize would fill a shorter text with null
        // characters instead of failing.
        text.resize(length);
        return text;
    }
    throw std::invalid_argument("no adversarial family named " + family.name);
}

} // namespace adversarial
