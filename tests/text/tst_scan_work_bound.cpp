// The scan's worst case, counted rather than timed: every adversarial family
// (tests/support/adversarial_texts.h), under each of its min_repeats, in
// UTF-16 and UTF-8, at 2^14, 2^16, 2^18 and 2^20 code units, through the counted
// build of the engine, which adds up the elementary steps of each stage
// (work_counts.h), with the default settings and with the runs of every long
// stretch found and swept window by window (windows of 2^10 starts, so that
// every long stretch from 2^14 code units on has many). Two checks per case:
//   - the total stays below C * n * log2(n), with the one constant C below;
//   - from 2^18 on, the steps per code unit and binary digit of the length,
//     total / (n log2 n), are at most 5% above the most of any shorter length
//     of the same case: the count grows no faster than n log2 n does, which
//     at these lengths is about 4.5x when the length is multiplied by 4. The
//     worst of the shorter lengths is the base, since a structured word such
//     as the Fibonacci word can match far more cheaply at one length than at
//     the next, and the two shortest lengths only set it: a family of long
//     stretches lays only one or two of them into 2^14 code units.
// The counts depend on the code alone, not on the machine, so a failure is a
// loop that does more work than the scan's essay allows. On failure the
// stage counts of the case are printed.
// Free of Qt, like the randomized test.
#include "adversarial_texts.h"
#include "hangul_repeat_scan.h"
#include "work_counts.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Steps per code unit and binary digit of the length: the bound's one constant.
// The default settings need at most 3.5. The sweep window by window needs up
// to 6: it keeps no runs for the second pass, so a text that the first pass
// leaves as it was (the Thue-Morse word with min_repeats 2 or 3) has its runs
// found by both passes, each window searched over 1.5 times the starts it
// owns, and the long periods by Main-Lorentz besides (5.95 at 2^14 code units
// in windows of 2^10 starts, falling with the length).
constexpr double C = 6.0;
// How far the steps per n log2 n may rise above those of a shorter length.
constexpr double GROWTH_ALLOWANCE = 1.05;
constexpr std::size_t GROWTH_FROM = std::size_t{1} << 18;
constexpr std::array<std::size_t, 4> LENGTHS = {std::size_t{1} << 14, std::size_t{1} << 16,
                                                std::size_t{1} << 18, std::size_t{1} << 20};

constexpr std::array<const char*, quintara::hangul::WORK_STAGES> STAGE_NAMES = {
    "prefilter",   "stretches",  "literal",     "direct", "chains",
    "runs_finder", "runs_sweep", "second_pass", "release"};

std::string to_utf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size() * 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// The steps of both passes on `text`, counted afresh.
quintara::hangul::WorkCounts counted(const quintara::hangul::EncodedText& text, int min_repeats,
                                     const quintara::hangul::ScanSettings& settings)
{
    std::vector<quintara::hangul::TextSpan> kept;
    quintara::hangul::work_counts = {};
    quintara::hangul::filter_spans(text, min_repeats, kept, settings);
    return quintara::hangul::work_counts;
}

void print_stages(const quintara::hangul::WorkCounts& counts, std::size_t n)
{
    for (std::size_t s = 0; s < quintara::hangul::WORK_STAGES; ++s)
        if (counts.steps[s] != 0)
            std::printf(" %s=%.2f", STAGE_NAMES[s], static_cast<double>(counts.steps[s]) / n);
    std::printf(" (steps per code unit)\n");
}

struct Setting {
    const char* name;
    quintara::hangul::ScanSettings settings;
};

const Setting SETTINGS[] = {
    {"", {}},
    {" runs in windows", {.runs_window = std::size_t{1} << 10}},
};

} // namespace

int main()
{
    int failures = 0;
    double worst_ratio = 0;
    std::string worst_case;
    for (const adversarial::Family& family : adversarial::families()) {
        std::vector<std::u16string> texts;
        for (const std::size_t length : LENGTHS)
            texts.push_back(adversarial::make_text(family, length));
        for (const int min_repeats : family.min_repeats) {
            for (const auto& [setting_name, settings] : SETTINGS) {
                for (const bool utf8 : {false, true}) {
                    double worst_ratio_here = 0;
                    for (const std::u16string& utf16 : texts) {
                        const std::string bytes = utf8 ? to_utf8(utf16) : std::string();
                        const quintara::hangul::EncodedText text =
                            utf8 ? quintara::hangul::EncodedText::utf8(bytes)
                                 : quintara::hangul::EncodedText::utf16(utf16);
                        const std::size_t n = text.size();
                        const quintara::hangul::WorkCounts counts =
                            counted(text, min_repeats, settings);
                        const double total = static_cast<double>(counts.total());
                        const double ratio = total / (static_cast<double>(n) * std::log2(n));
                        const std::string name =
                            family.name + " min_repeats " + std::to_string(min_repeats) +
                            setting_name + (utf8 ? " UTF-8 " : " UTF-16 ") + std::to_string(n);
                        if (ratio > worst_ratio) {
                            worst_ratio = ratio;
                            worst_case = name;
                        }
                        if (ratio > C) {
                            std::printf("FAIL %s: %.0f steps, %.2f n log2 n, above C = %.1f:",
                                        name.c_str(), total, ratio, C);
                            print_stages(counts, n);
                            ++failures;
                        }
                        if (utf16.size() >= GROWTH_FROM &&
                            ratio > worst_ratio_here * GROWTH_ALLOWANCE) {
                            std::printf(
                                "FAIL %s: %.3f n log2 n, %.3fx the %.3f of a shorter length "
                                "(at most %.2fx):",
                                name.c_str(), ratio, ratio / worst_ratio_here, worst_ratio_here,
                                GROWTH_ALLOWANCE);
                            print_stages(counts, n);
                            ++failures;
                        }
                        worst_ratio_here = std::max(worst_ratio_here, ratio);
                    }
                }
            }
        }
    }
    std::printf("most work: %.2f n log2 n, %s (C = %.1f)\n", worst_ratio, worst_case.c_str(), C);
    return failures == 0 ? 0 : 1;
}
