// Finds which adversarial inputs make the Hangul repeat filter super-linear:
// runs the filter in process on every adversarial family under every
// min_repeats it lists, in UTF-16 and in UTF-8, at three lengths a factor of
// 4 apart (62,500, 250,000 and 1,000,000 UTF-16 code units by default), and
// prints per case the time per UTF-16 code unit of the text at each length
// (the UTF-8 text is the same text, about three bytes per syllable), the
// growth from the middle length to the longest, and whether the case meets
// the goal: at most GOAL_NS_PER_UNIT per code unit at the longest length and
// growth of at most GOAL_GROWTH. A case whose time at one length passes the
// cap (--cap) is not run at the longer ones, and counts as not met. Outside the timing, it checks
// that both encodings give the same result.
//   adversarial_probe [--max-length N] [--cap SECONDS] [--family NAME[,NAME...]]
#include "adversarial_texts.h"
#include <quintara/hangul_repeat_filter.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr double GOAL_NS_PER_UNIT = 150;
constexpr double GOAL_GROWTH = 5;

struct Options {
    std::size_t max_length = 1'000'000;
    double cap_seconds = 1;
    std::vector<std::string> families; // empty: every family
};

std::optional<Options> parse_options(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (i + 1 == argc)
            return std::nullopt;
        const std::string value = argv[++i];
        char* end = nullptr;
        if (option == "--max-length") {
            options.max_length = std::strtoull(value.c_str(), &end, 10);
            if (*end != '\0' || options.max_length < 16)
                return std::nullopt;
        } else if (option == "--cap") {
            options.cap_seconds = std::strtod(value.c_str(), &end);
            if (*end != '\0' || options.cap_seconds <= 0)
                return std::nullopt;
        } else if (option == "--family") {
            for (std::size_t from = 0; from <= value.size();) {
                const std::size_t comma = std::min(value.find(',', from), value.size());
                options.families.push_back(value.substr(from, comma - from));
                from = comma + 1;
            }
        } else {
            return std::nullopt;
        }
    }
    return options;
}

std::string to_utf8(std::u16string_view text)
{
    // The families hold no surrogates.
    std::string out;
    out.reserve(text.size() * 3);
    for (const char16_t unit : text) {
        if (unit < 0x80) {
            out.push_back(static_cast<char>(unit));
        } else if (unit < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (unit >> 6)));
            out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (unit >> 12)));
            out.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
        }
    }
    return out;
}

// The fastest of a few calls of `call`: one call when it takes long, more
// while they add up to little.
template <typename Call> double fastest_seconds(Call call)
{
    using Clock = std::chrono::steady_clock;
    double best = 0;
    double total = 0;
    for (int run = 0; run < 7; ++run) {
        const auto start = Clock::now();
        call();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        best = run == 0 ? seconds : std::min(best, seconds);
        total += seconds;
        if (total > 0.3)
            break;
    }
    return best;
}

struct Text {
    std::u16string utf16;
    std::string utf8;
};

} // namespace

int main(int argc, char** argv)
{
    const std::optional<Options> parsed = parse_options(argc, argv);
    if (!parsed) {
        std::fprintf(stderr,
                     "usage: %s [--max-length N (16 or more)] [--cap SECONDS] "
                     "[--family NAME[,NAME...]]\n",
                     argv[0]);
        return 2;
    }
    const Options& options = *parsed;
    const std::size_t lengths[] = {options.max_length / 16, options.max_length / 4,
                                   options.max_length};
    for (const std::string& name : options.families) {
        const auto& all = adversarial::families();
        if (std::none_of(all.begin(), all.end(), [&](const auto& f) { return f.name == name; })) {
            std::fprintf(stderr, "%s: no family named '%s'\n", argv[0], name.c_str());
            return 2;
        }
    }

    std::printf("Filter time per UTF-16 code unit of the text (ns), in process; the goal: at most "
                "%.0f ns at %zu and growth %zu -> %zu of at most %.0fx.\n"
                "A length is skipped (-) after one that took more than %.1f s.\n\n",
                GOAL_NS_PER_UNIT, lengths[2], lengths[1], lengths[2], GOAL_GROWTH,
                options.cap_seconds);
    std::printf("| family | min_repeats | encoding | ns/unit %zu | ns/unit %zu | ns/unit %zu | "
                "growth | goal |\n|---|---|---|---|---|---|---|---|\n",
                lengths[0], lengths[1], lengths[2]);
    std::fflush(stdout);

    int not_met = 0;
    int differ = 0;
    for (const adversarial::Family& family : adversarial::families()) {
        if (!options.families.empty() && std::find(options.families.begin(), options.families.end(),
                                                   family.name) == options.families.end())
            continue;
        std::vector<Text> texts;
        for (const std::size_t length : lengths) {
            std::u16string utf16 = adversarial::make_text(family, length);
            std::string utf8 = to_utf8(utf16);
            texts.push_back({std::move(utf16), std::move(utf8)});
        }
        for (const int min_repeats : family.min_repeats) {
            // The UTF-16 results, for the UTF-8 runs to be compared with.
            std::optional<std::u16string> results16[3];
            for (const bool utf8 : {false, true}) {
                double seconds[3] = {-1, -1, -1};
                std::string skipped;
                for (std::size_t i = 0; i < 3; ++i) {
                    if (i > 0 && seconds[i - 1] > options.cap_seconds)
                        break;
                    const Text& text = texts[i];
                    std::u16string out16;
                    bool changed = false;
                    std::vector<std::string_view> pieces;
                    if (utf8) {
                        seconds[i] = fastest_seconds([&] {
                            pieces.clear();
                            quintara::collapse_korean_repeats_utf8(text.utf8, min_repeats, pieces);
                        });
                    } else {
                        seconds[i] = fastest_seconds([&] {
                            out16.clear();
                            changed =
                                quintara::collapse_korean_repeats(text.utf16, min_repeats, out16);
                        });
                    }
                    // The results of both encodings, outside the timing.
                    if (!utf8) {
                        results16[i] = changed ? std::move(out16) : text.utf16;
                    } else if (results16[i]) {
                        std::string joined;
                        for (const std::string_view piece : pieces)
                            joined += piece;
                        if (joined != to_utf8(*results16[i])) {
                            ++differ;
                            std::fprintf(stderr,
                                         "%s, min_repeats %d, length %zu: UTF-8 and "
                                         "UTF-16 results differ\n",
                                         family.name.c_str(), min_repeats, lengths[i]);
                        }
                    }
                }
                std::string cells;
                char cell[64];
                for (std::size_t i = 0; i < 3; ++i) {
                    if (seconds[i] < 0)
                        std::snprintf(cell, sizeof cell, " - |");
                    else
                        std::snprintf(cell, sizeof cell, " %.1f |",
                                      seconds[i] * 1e9 / double(lengths[i]));
                    cells += cell;
                }
                bool met = false;
                if (seconds[2] >= 0) {
                    const double growth = seconds[2] / seconds[1];
                    const double ns = seconds[2] * 1e9 / double(lengths[2]);
                    met = ns <= GOAL_NS_PER_UNIT && growth <= GOAL_GROWTH;
                    std::snprintf(cell, sizeof cell, " %.1fx |", growth);
                } else {
                    std::snprintf(cell, sizeof cell, " - (over %.1f s) |", options.cap_seconds);
                }
                cells += cell;
                not_met += met ? 0 : 1;
                std::printf("| %s | %d | %s |%s %s |\n", family.name.c_str(), min_repeats,
                            utf8 ? "UTF-8" : "UTF-16", cells.c_str(), met ? "met" : "NOT MET");
                std::fflush(stdout);
            }
        }
    }
    std::printf("\n%d case(s) NOT MET.\n", not_met);
    if (differ > 0) {
        std::printf("%d case(s) where UTF-8 and UTF-16 results DIFFER.\n", differ);
        return 1;
    }
    return 0;
}
