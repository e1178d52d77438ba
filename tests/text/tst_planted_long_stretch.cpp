// The filter on one stretch of syllables too long for the reference scan:
// more than four runs windows long, so that its runs are found and swept
// window by window at the real window size, with repeats planted on both
// sides of every window edge and at the stretch's ends. The stretch is made
// so that its result is known without running a scan:
//   - the filler has no square at all: its even places hold a square-free
//     word over three syllables (the differences of the Thue-Morse word) and
//     its odd places a counter over 5,000 other syllables, so a square of
//     odd length would put two syllables of different sets at one place and
//     one of even length would be a square of the ternary word;
//   - each plant is a unit written back to back, from syllables of neither
//     set, so no repeat reaches from a plant into the filler;
// and so each plant's result is that of the plant alone, which the reference
// scan gives at once. The same construction on a
// short stretch is checked against the reference scan first, so that what
// the long one is checked against is itself checked. Through every public
// form: UTF-16 and UTF-8, whole results and views. Free of Qt.
#include "reference_check.h"
#include "reference_scan.h"
#include "scan_settings.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdio>
#include <quintara/hangul_repeat_filter.h>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr char16_t TERNARY[] = {u'가', u'나', u'다'};
constexpr char16_t COUNTER_FIRST = 0xC000; // 5,000 syllables, below 하
constexpr std::size_t COUNTER_SIZE = 5000;

struct Plant {
    std::u16string_view unit;
    int copies;
};

// Syllables of neither set of the filler. Primitive units, none a square.
constexpr Plant PLANTS[] = {
    {.unit = u"하호", .copies = 3}, {.unit = u"호후하호", .copies = 2},
    {.unit = u"후", .copies = 3},   {.unit = u"하호후", .copies = 4},
    {.unit = u"호", .copies = 2},   {.unit = u"후하", .copies = 2},
    {.unit = u"하", .copies = 6},
};

bool thue_morse(std::size_t i)
{
    return std::popcount(i) % 2 != 0;
}

char16_t filler_at(std::size_t j)
{
    const std::size_t i = j / 2;
    if (j % 2 == 0)
        return TERNARY[static_cast<int>(thue_morse(i + 1)) - static_cast<int>(thue_morse(i)) + 1];
    return static_cast<char16_t>(COUNTER_FIRST + i % COUNTER_SIZE);
}

struct Planted {
    std::u16string text;
    std::u16string expected;
};

// `filler` syllables of filler with a plant before each of `places`
// (sorted filler indices), plants taken from PLANTS in turn.
Planted planted(std::size_t filler, const std::vector<std::size_t>& places, int min_repeats)
{
    Planted made;
    std::size_t next_place = 0;
    std::size_t next_plant = 0;
    for (std::size_t j = 0; j <= filler; ++j) {
        while (next_place < places.size() && places[next_place] == j) {
            const Plant& plant = PLANTS[next_plant++ % std::size(PLANTS)];
            for (int c = 0; c < plant.copies; ++c)
                made.text += plant.unit;
            // Nothing reaches from a plant into the filler, so the plant's
            // result is that of the plant alone.
            made.expected += reference::filter(
                made.text.substr(made.text.size() - plant.copies * plant.unit.size()), min_repeats);
            ++next_place;
        }
        if (j < filler) {
            made.text += filler_at(j);
            made.expected += filler_at(j);
        }
    }
    return made;
}

std::u16string joined(const std::vector<std::u16string_view>& pieces)
{
    std::u16string out;
    for (const std::u16string_view piece : pieces)
        out += piece;
    return out;
}

std::string joined(const std::vector<std::string_view>& pieces)
{
    std::string out;
    for (const std::string_view piece : pieces)
        out += piece;
    return out;
}

// Empty when every public form gives `expected`; else the form that did not.
std::string check_forms(const Planted& made, int min_repeats)
{
    if (quintara::remove_strong_korean_repeats(made.text, min_repeats) != made.expected)
        return "remove_strong_korean_repeats";
    std::vector<std::u16string_view> pieces;
    quintara::collapse_korean_repeats(made.text, min_repeats, pieces);
    if (joined(pieces) != made.expected)
        return "collapse_korean_repeats (views)";
    const std::string utf8 = reference::to_utf8(made.text);
    const std::string expected_utf8 = reference::to_utf8(made.expected);
    if (quintara::remove_strong_korean_repeats_utf8(utf8, min_repeats) != expected_utf8)
        return "remove_strong_korean_repeats_utf8";
    std::vector<std::string_view> pieces_utf8;
    quintara::collapse_korean_repeats_utf8(utf8, min_repeats, pieces_utf8);
    if (joined(pieces_utf8) != expected_utf8)
        return "collapse_korean_repeats_utf8 (views)";
    return {};
}

} // namespace

int main()
{
    int failures = 0;
    const auto report = [&](const char* what, int min_repeats, const std::string& fault) {
        if (fault.empty())
            return;
        std::printf("FAIL %s, min_repeats %d: %s\n", what, min_repeats, fault.c_str());
        ++failures;
    };

    // The construction against the reference scan, on a short stretch with
    // plants at its start, at its end, side by side and far apart.
    const std::vector<std::size_t> short_places = {0, 1, 2, 5, 6, 100, 101, 1500, 2999, 3000};
    for (const int min_repeats : {1, 2, 3, 5}) {
        const Planted made = planted(3000, short_places, min_repeats);
        report("short stretch, the construction", min_repeats,
               reference::filter(made.text, min_repeats) == made.expected ? ""
                                                                          : "not the reference's");
        report("short stretch", min_repeats,
               reference::check_against_reference(made.text, min_repeats));
    }

    // One stretch of more than four windows, plants on both sides of every
    // window edge.
    const std::size_t window = quintara::hangul::ScanSettings{}.runs_window;
    const std::size_t filler = 4 * window + window / 2;
    std::vector<std::size_t> places = {0, 1, filler - 1, filler};
    for (std::size_t edge = window; edge < filler; edge += window)
        for (const std::size_t d : {9, 4, 3, 2, 1, 0})
            places.push_back(edge - d);
    for (std::size_t edge = window; edge < filler; edge += window)
        for (const std::size_t d : {1, 2, 5})
            places.push_back(edge + d);
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    for (const int min_repeats : {1, 2, 3}) {
        const Planted made = planted(filler, places, min_repeats);
        report("long stretch", min_repeats, check_forms(made, min_repeats));
    }

    std::printf("%s\n", failures == 0 ? "all passed" : "FAILED");
    return failures == 0 ? 0 : 1;
}
