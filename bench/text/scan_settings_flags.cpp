// The scan settings' switches of the filter benchmark; see scan_settings_flags.h.
#include "scan_settings_flags.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace quintara::bench {

namespace {

// Turns command-line switches into scan settings, prints them back, and runs the filter under
// them. take_scan_settings tries number_after for one prefix after another: false means another
// switch, true means the value is stored, and a malformed value ends the process. The whole rest
// of the argument must be digits, so "12x", an empty value and one too large for size_t are
// refused. The collapse functions turn the spans that filter_kept hands on into a string or into
// views.
bool number_after(std::string_view argument, std::string_view prefix, std::size_t& value)
{
    if (!argument.starts_with(prefix))
        return false;
    const std::string_view digits = argument.substr(prefix.size());
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        std::fprintf(stderr, "bad value in %.*s: a whole number is needed\n",
                     static_cast<int>(argument.size()), argument.data());
        std::exit(2);
    }
    return true;
}

} // namespace

hangul::ScanSettings take_scan_settings(int& argc, char** argv)
{
    hangul::ScanSettings settings;
    // Arguments not taken move down over those taken, and argv[0] stays. As kept never passes i,
    // no unread argument is overwritten: {prog, --runs-window=8, --x} becomes {prog, --x} with
    // argc 2.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--no-vector-prefilter")
            settings.vector_prefilter = false;
        else if (argument == "--no-judged-space-runs")
            settings.judge_space_runs = false;
        else if (argument == "--no-literal-short-rests")
            settings.literal_short_rests = false;
        else if (!number_after(argument, "--release-span=", settings.release_span) &&
                 !number_after(argument, "--direct-budget=", settings.direct_budget) &&
                 !number_after(argument,
                               "--direct-stretch-limit=", settings.direct_stretch_limit) &&
                 !number_after(argument, "--lyndon-budget=", settings.lyndon_budget) &&
                 !number_after(argument, "--runs-window=", settings.runs_window))
            argv[kept++] = argv[i];
    }
    argc = kept;
    if (settings.release_span == 0)
        settings.release_span = 1;
    return settings;
}

std::string describe(const hangul::ScanSettings& settings)
{
    // Numbers are listed only where they differ from a default-constructed ScanSettings, so
    // changed defaults need no edit here.
    const hangul::ScanSettings defaults;
    std::string out;
    const auto add = [&](const std::string& part) { out += (out.empty() ? "" : " ") + part; };
    if (!settings.vector_prefilter)
        add("--no-vector-prefilter");
    if (!settings.judge_space_runs)
        add("--no-judged-space-runs");
    if (!settings.literal_short_rests)
        add("--no-literal-short-rests");
    if (settings.release_span != defaults.release_span)
        add("--release-span=" + std::to_string(settings.release_span));
    if (settings.direct_budget != defaults.direct_budget)
        add("--direct-budget=" + std::to_string(settings.direct_budget));
    if (settings.direct_stretch_limit != defaults.direct_stretch_limit)
        add("--direct-stretch-limit=" + std::to_string(settings.direct_stretch_limit));
    if (settings.lyndon_budget != defaults.lyndon_budget)
        add("--lyndon-budget=" + std::to_string(settings.lyndon_budget));
    if (settings.runs_window != defaults.runs_window)
        add("--runs-window=" + std::to_string(settings.runs_window));
    return out.empty() ? "defaults" : out;
}

bool collapse_utf16(std::u16string_view text, int min_repeats, std::u16string& out,
                    const hangul::ScanSettings& settings)
{
    using namespace hangul;
    return filter_kept(
        EncodedText::utf16(text), min_repeats,
        [&](TextSpan span) {
            // The span at offset 0 starts a new result. If no such span arrives, `out` keeps its
            // old contents, so the caller must go by the returned value.
            if (span.begin == 0) {
                out.clear();
                out.reserve(text.size());
            }
            out.append(text.data() + span.begin, span.end - span.begin);
        },
        settings);
}

void collapse_utf8(std::string_view text, int min_repeats, std::vector<std::string_view>& pieces,
                   const hangul::ScanSettings& settings)
{
    using namespace hangul;
    const bool changed = filter_kept(
        EncodedText::utf8(text), min_repeats,
        [&](TextSpan span) { pieces.push_back(text.substr(span.begin, span.end - span.begin)); },
        settings);
    // Unchanged text becomes a single piece, and empty text adds none. `pieces` is appended to,
    // not cleared, and its views point into `text`, which must outlive them.
    if (!changed && !text.empty())
        pieces.push_back(text);
}

} // namespace quintara::bench
