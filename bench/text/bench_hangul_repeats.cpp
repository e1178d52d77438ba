// Hangul repeat filter benchmark. Runs the filter, PCRE2 with the JIT and
// QRegularExpression on the same UTF-16 inputs in one process, and the
// filter's UTF-8 interface against PCRE2 on UTF-8 for the main inputs; checks
// outside the timing that PCRE2's output equals the filter's wherever PCRE2
// runs, and ends with a summary: the filter's speed-up over PCRE2 per input,
// and per family the time per code unit at 1,000,000 code units and the
// growth from 100,000. The adversarial families (tests/support) run alone,
// in UTF-16 and UTF-8, under every min_repeats each lists, at 250,000 and
// 1,000,000 code units; their summary checks each against the goal,
// GOAL_NS_PER_UNIT at 1,000,000 and growth of at most GOAL_GROWTH from
// 250,000. The scan's settings can be switched from the command line
// (scan_settings_flags.h), so that each fast path's worth is one run with and
// one without it.
#include "adversarial_texts.h"
#include "bench_inputs.h"
#include "pcre2_peer.h"
#include "qregularexpression_peer.h"
#include "scan_settings_flags.h"

#include <QString>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <quintara/hangul_repeat_filter.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
// The scan's settings for every filter call, from the command line.
quintara::hangul::ScanSettings scan_settings;
} // namespace

namespace {

constexpr std::size_t TEXT_LENGTH = 2'000'000;
constexpr std::size_t PEER_LENGTH = 20'000;
constexpr std::size_t GROWTH_FROM = 100'000;
constexpr std::size_t GROWTH_TO = 1'000'000;
constexpr std::size_t ADVERSARIAL_FROM = 250'000;
constexpr std::size_t ADVERSARIAL_TO = 1'000'000;
constexpr double GOAL_NS_PER_UNIT = 150;
constexpr double GOAL_GROWTH = 5;

std::u16string filtered(const BenchInput& input)
{
    return quintara::remove_strong_korean_repeats(input.text, input.min_repeats);
}

void filter_benchmark(benchmark::State& state, const BenchInput* input)
{
    std::u16string out;
    for (auto _ : state) {
        out.clear();
        benchmark::DoNotOptimize(
            quintara::bench::collapse_utf16(input->text, input->min_repeats, out, scan_settings));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) *
                            std::int64_t(input->text.size() * 2));
}

struct Utf8Input {
    std::string name;
    std::string text;
    int min_repeats;
};

Utf8Input as_utf8(const BenchInput& input)
{
    return {input.name + "_utf8", QString::fromStdU16String(input.text).toStdString(),
            input.min_repeats};
}

std::string filtered_utf8(const Utf8Input& input)
{
    return quintara::remove_strong_korean_repeats_utf8(input.text, input.min_repeats);
}

void filter_utf8_benchmark(benchmark::State& state, const Utf8Input* input)
{
    std::vector<std::string_view> pieces;
    for (auto _ : state) {
        pieces.clear();
        quintara::bench::collapse_utf8(input->text, input->min_repeats, pieces, scan_settings);
        benchmark::DoNotOptimize(pieces.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(input->text.size()));
}

// An adversarial family's text at one length, in both encodings.
struct AdversarialText {
    std::u16string utf16;
    std::string utf8;
};

// One adversarial case: a family's text under one min_repeats. At the longer
// length, `shorter` is the same case's text at the shorter one and `trial`
// the time of one call on it, taken once, outside the timing: a case that
// took more than ADVERSARIAL_CAP_SECONDS there is not run at the longer
// length, where it could run for many minutes.
struct AdversarialCase {
    const AdversarialText* text;
    int min_repeats;
    const AdversarialText* shorter = nullptr;
    std::optional<double>* trial = nullptr;
};

constexpr double ADVERSARIAL_CAP_SECONDS = 1;

void run_adversarial(const AdversarialText& text, int min_repeats, bool utf8, std::u16string& out,
                     std::vector<std::string_view>& pieces)
{
    if (utf8) {
        pieces.clear();
        quintara::bench::collapse_utf8(text.utf8, min_repeats, pieces, scan_settings);
        benchmark::DoNotOptimize(pieces.data());
    } else {
        out.clear();
        benchmark::DoNotOptimize(
            quintara::bench::collapse_utf16(text.utf16, min_repeats, out, scan_settings));
        benchmark::DoNotOptimize(out.data());
    }
}

void adversarial_benchmark(benchmark::State& state, AdversarialCase input, bool utf8)
{
    std::u16string out;
    std::vector<std::string_view> pieces;
    if (input.shorter != nullptr) {
        if (!input.trial->has_value()) {
            const auto start = std::chrono::steady_clock::now();
            run_adversarial(*input.shorter, input.min_repeats, utf8, out, pieces);
            *input.trial =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        if (**input.trial > ADVERSARIAL_CAP_SECONDS) {
            state.SkipWithError("not run: one call at the shorter length took over the cap");
            for (auto _ : state) {
            }
            return;
        }
    }
    for (auto _ : state)
        run_adversarial(*input.text, input.min_repeats, utf8, out, pieces);
    state.SetBytesProcessed(
        std::int64_t(state.iterations()) *
        std::int64_t(utf8 ? input.text->utf8.size() : input.text->utf16.size() * 2));
}

// The name of an adversarial benchmark: adversarial/FAMILY/min_repeats:N/LENGTH, with
// _utf8 after the family's name for UTF-8.
std::string adversarial_name(const std::string& family, bool utf8, int min_repeats,
                             std::size_t length)
{
    return "adversarial/" + family + (utf8 ? "_utf8" : "") +
           "/min_repeats:" + std::to_string(min_repeats) + "/" + std::to_string(length);
}

// PCRE2 on `input` through `Peer`, Pcre2Filter on UTF-16 or Pcre2Utf8Filter
// on UTF-8; skipped where PCRE2 cannot compile the pattern.
template <typename Peer, typename Input>
void pcre2_benchmark(benchmark::State& state, const Input* input)
{
    std::unique_ptr<Peer> made;
    try {
        made = std::make_unique<Peer>(input->min_repeats);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        for (auto _ : state) {
        }
        return;
    }
    decltype(Input::text) out;
    std::string error;
    for (auto _ : state) {
        if (!made->run(input->text, out, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) *
                            std::int64_t(input->text.size() * sizeof(input->text[0])));
}

// Whether PCRE2 through `Peer` gives `expected` on `input`, in words for the
// summary; checked outside the timing.
template <typename Peer, typename Input>
std::string pcre2_agreement(const Input& input, const decltype(Input::text)& expected)
{
    try {
        Peer pcre2(input.min_repeats);
        decltype(Input::text) out;
        std::string error;
        if (!pcre2.run(input.text, out, error))
            return "PCRE2 failed: " + error;
        return out == expected ? "same output" : "OUTPUT DIFFERS";
    } catch (const std::exception& e) {
        return e.what();
    }
}

void qregularexpression_benchmark(benchmark::State& state, const BenchInput* input)
{
    const QRegularExpressionFilter filter(input->min_repeats);
    if (!filter.valid()) {
        state.SkipWithError("QRegularExpression cannot compile the pattern");
        for (auto _ : state) {
        }
        return;
    }
    const QString text = QString::fromStdU16String(input->text);
    for (auto _ : state) {
        const QString out = filter.run(text);
        benchmark::DoNotOptimize(out.constData());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) *
                            std::int64_t(input->text.size() * 2));
}

// Collects, for the summary, the time per iteration of each benchmark's
// fastest repetition: the machine's speed drifts between runs, and
// run_text_bench interleaves the repetitions of all benchmarks so that each
// one meets the quiet moments too. Of repeated runs only the aggregates are
// shown.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        std::vector<Run> shown;
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate || run.repetitions <= 1)
                shown.push_back(run);
        ConsoleReporter::ReportRuns(shown);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            const double seconds =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const auto [it, added] = seconds_.emplace(run.benchmark_name(), seconds);
            if (!added)
                it->second = std::min(it->second, seconds);
        }
    }

    double seconds(const std::string& name) const
    {
        const auto it = seconds_.find(name);
        return it == seconds_.end() ? 0 : it->second;
    }

private:
    std::map<std::string, double> seconds_;
};

} // namespace

int main(int argc, char** argv)
{
    scan_settings = quintara::bench::take_scan_settings(argc, argv);
    benchmark::AddCustomContext("scan settings", quintara::bench::describe(scan_settings));
    benchmark::Initialize(&argc, argv);

    std::vector<BenchInput> peered = {
        {"transcript_korean", transcript_like_korean(TEXT_LENGTH), 2},
        {"latin_text", latin_text(TEXT_LENGTH), 2},
        {"subtitles_srt", subtitle_srt(TEXT_LENGTH), 2},
        {"korean_english", korean_with_english(TEXT_LENGTH), 2},
    };
    // The inputs above that also run as UTF-8.
    constexpr std::size_t UTF8_INPUTS = 4;
    for (BenchInput& family : pathological_families(PEER_LENGTH))
        peered.push_back(std::move(family));
    // A 16-bit PCRE2 pattern holds at most 1,559 for min_repeats, so the last
    // family is beyond it at this length; these chains are what it can run.
    peered.push_back(spaced_singles_in_chains(PEER_LENGTH, 1500, 1559));
    std::vector<Utf8Input> peered_utf8;
    for (std::size_t i = 0; i < UTF8_INPUTS; ++i)
        peered_utf8.push_back(as_utf8(peered[i]));
    std::vector<BenchInput> alone;
    for (const std::size_t length : {GROWTH_FROM, GROWTH_TO})
        for (BenchInput& family : pathological_families(length))
            alone.push_back(std::move(family));

    // Same output, outside the timing.
    std::map<std::string, std::string> agreement;
    for (const BenchInput& input : peered)
        agreement[input.name] = pcre2_agreement<Pcre2Filter>(input, filtered(input));
    for (const Utf8Input& input : peered_utf8)
        agreement[input.name] = pcre2_agreement<Pcre2Utf8Filter>(input, filtered_utf8(input));

    for (const BenchInput& input : peered) {
        benchmark::RegisterBenchmark(("filter/" + input.name).c_str(), filter_benchmark, &input)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("pcre2_jit/" + input.name).c_str(),
                                     pcre2_benchmark<Pcre2Filter, BenchInput>, &input)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("qregularexpression/" + input.name).c_str(),
                                     qregularexpression_benchmark, &input)
            ->Unit(benchmark::kMillisecond);
    }
    for (const Utf8Input& input : peered_utf8) {
        benchmark::RegisterBenchmark(("filter/" + input.name).c_str(), filter_utf8_benchmark,
                                     &input)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("pcre2_jit/" + input.name).c_str(),
                                     pcre2_benchmark<Pcre2Utf8Filter, Utf8Input>, &input)
            ->Unit(benchmark::kMillisecond);
    }
    for (const BenchInput& input : alone)
        benchmark::RegisterBenchmark(("filter/" + input.name).c_str(), filter_benchmark, &input)
            ->Unit(benchmark::kMillisecond);
    // Each family's text once per length, kept where the benchmarks point,
    // and each case's trial at the shorter length.
    std::deque<AdversarialText> adversarial_texts;
    std::map<std::string, std::optional<double>> adversarial_trials;
    for (const adversarial::Family& family : adversarial::families()) {
        const AdversarialText* shorter = nullptr;
        for (const std::size_t length : {ADVERSARIAL_FROM, ADVERSARIAL_TO}) {
            std::u16string utf16 = adversarial::make_text(family, length);
            std::string utf8 = QString::fromStdU16String(utf16).toStdString();
            const AdversarialText& text =
                adversarial_texts.emplace_back(std::move(utf16), std::move(utf8));
            for (const int min_repeats : family.min_repeats) {
                for (const bool utf8_input : {false, true}) {
                    const std::string name =
                        adversarial_name(family.name, utf8_input, min_repeats, length);
                    AdversarialCase input{.text = &text, .min_repeats = min_repeats};
                    if (length == ADVERSARIAL_TO) {
                        input.shorter = shorter;
                        input.trial = &adversarial_trials[name];
                    }
                    benchmark::RegisterBenchmark(name.c_str(), adversarial_benchmark, input,
                                                 utf8_input)
                        ->Unit(benchmark::kMillisecond);
                }
            }
            shorter = &text;
        }
    }

    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-28s %12s %12s %10s  %s\n", "input", "filter ms", "PCRE2 ms", "speed-up",
                "PCRE2 output");
    std::vector<std::string> names;
    for (const BenchInput& input : peered)
        names.push_back(input.name);
    for (const Utf8Input& input : peered_utf8)
        names.push_back(input.name);
    for (const std::string& name : names) {
        const double mine = reporter.seconds("filter/" + name);
        const double theirs = reporter.seconds("pcre2_jit/" + name);
        if (mine == 0)
            continue;
        if (theirs == 0)
            std::printf("%-28s %12.3f %12s %10s  %s\n", name.c_str(), mine * 1e3, "-", "-",
                        agreement[name].c_str());
        else
            std::printf("%-28s %12.3f %12.3f %9.1fx  %s\n", name.c_str(), mine * 1e3, theirs * 1e3,
                        theirs / mine, agreement[name].c_str());
    }
    std::printf("\n%-28s %12s %12s %10s %12s\n", "family", "100k ms", "1M ms", "growth",
                "ns per unit");
    for (const BenchInput& family : pathological_families(1)) {
        const std::string stem = family.name.substr(0, family.name.find('/'));
        const double small = reporter.seconds("filter/" + stem + "/" + std::to_string(GROWTH_FROM));
        const double large = reporter.seconds("filter/" + stem + "/" + std::to_string(GROWTH_TO));
        if (small == 0 || large == 0)
            continue;
        std::printf("%-28s %12.3f %12.3f %9.1fx %12.1f\n", stem.c_str(), small * 1e3, large * 1e3,
                    large / small, large * 1e9 / double(GROWTH_TO));
    }
    std::printf("\nAdversarial families, time per UTF-16 code unit of the text in both encodings; "
                "goal: at most %.0f ns at %zu, growth from %zu of at most %.0fx\n",
                GOAL_NS_PER_UNIT, ADVERSARIAL_TO, ADVERSARIAL_FROM, GOAL_GROWTH);
    std::printf("%-36s %11s %8s %10s %10s %8s %12s  %s\n", "family", "min_repeats", "encoding",
                "250k ms", "1M ms", "growth", "ns per unit", "goal");
    int not_met = 0;
    for (const adversarial::Family& family : adversarial::families()) {
        for (const int min_repeats : family.min_repeats) {
            for (const bool utf8 : {false, true}) {
                const double small = reporter.seconds(
                    adversarial_name(family.name, utf8, min_repeats, ADVERSARIAL_FROM));
                const double large = reporter.seconds(
                    adversarial_name(family.name, utf8, min_repeats, ADVERSARIAL_TO));

                const std::string large_name =
                    adversarial_name(family.name, utf8, min_repeats, ADVERSARIAL_TO);
                const std::optional<double>& trial = adversarial_trials[large_name];
                if (small > 0 && large == 0 && trial && *trial > ADVERSARIAL_CAP_SECONDS) {
                    ++not_met;
                    std::printf("%-36s %11d %8s %10.3f %10s %8s %12s  NOT MET (one call at %zu "
                                "took %.1f s; %zu not run)\n",
                                family.name.c_str(), min_repeats, utf8 ? "UTF-8" : "UTF-16",
                                small * 1e3, "-", "-", "-", ADVERSARIAL_FROM, *trial,
                                ADVERSARIAL_TO);
                    continue;
                }
                if (small == 0 || large == 0)
                    continue;
                const double ns = large * 1e9 / double(ADVERSARIAL_TO);
                const bool met = ns <= GOAL_NS_PER_UNIT && large / small <= GOAL_GROWTH;
                not_met += met ? 0 : 1;
                std::printf("%-36s %11d %8s %10.3f %10.3f %7.1fx %12.1f  %s\n", family.name.c_str(),
                            min_repeats, utf8 ? "UTF-8" : "UTF-16", small * 1e3, large * 1e3,
                            large / small, ns, met ? "met" : "NOT MET");
            }
        }
    }
    std::printf("%d adversarial case(s) NOT MET\n", not_met);
    benchmark::Shutdown();
    return 0;
}
