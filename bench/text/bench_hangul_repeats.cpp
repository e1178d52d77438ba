// Hangul repeat filter benchmark. Runs the filter, PCRE2 with the JIT and
// QRegularExpression on the same UTF-16 inputs in one process, checks outside
// the timing that PCRE2's output equals the filter's wherever PCRE2 runs, and
// ends with a summary: the filter's speed-up over PCRE2 per input and the
// filter's growth from 100,000 to 1,000,000 code units per family.
#include "bench_inputs.h"
#include "hangul_repeat_core.h"
#include "pcre2_peer.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr std::size_t TEXT_LENGTH = 2'000'000;
constexpr std::size_t PEER_LENGTH = 20'000;
constexpr std::size_t GROWTH_FROM = 100'000;
constexpr std::size_t GROWTH_TO = 1'000'000;

std::u16string filtered(const BenchInput& input)
{
    return hangul::remove_strong_korean_repeats(input.text, input.min_repeats);
}

void filter_benchmark(benchmark::State& state, const BenchInput* input)
{
    std::u16string out;
    for (auto _ : state) {
        out.clear();
        benchmark::DoNotOptimize(
            hangul::collapse_korean_repeats(input->text, input->min_repeats, out));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) *
                            std::int64_t(input->text.size() * 2));
}

void pcre2_benchmark(benchmark::State& state, const BenchInput* input)
{
    std::unique_ptr<Pcre2Filter> made;
    try {
        made = std::make_unique<Pcre2Filter>(input->min_repeats);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        for (auto _ : state) {
        }
        return;
    }
    Pcre2Filter& pcre2 = *made;
    std::u16string out;
    std::string error;
    for (auto _ : state) {
        if (!pcre2.run(input->text, out, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) *
                            std::int64_t(input->text.size() * 2));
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

// Collects the time per iteration of each run for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred)
                seconds_[run.benchmark_name()] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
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
    benchmark::Initialize(&argc, argv);

    std::vector<BenchInput> peered = {
        {"transcript_korean", transcript_like_korean(TEXT_LENGTH), 2},
        {"latin_text", latin_text(TEXT_LENGTH), 2},
    };
    for (BenchInput& family : pathological_families(PEER_LENGTH))
        peered.push_back(std::move(family));
    // A 16-bit PCRE2 pattern holds at most 1,559 for min_repeats, so the last
    // family is beyond it at this length; these chains are what it can run.
    peered.push_back(spaced_singles_in_chains(PEER_LENGTH, 1500, 1559));
    std::vector<BenchInput> alone;
    for (const std::size_t length : {GROWTH_FROM, GROWTH_TO})
        for (BenchInput& family : pathological_families(length))
            alone.push_back(std::move(family));

    // Same output, outside the timing.
    std::map<std::string, std::string> agreement;
    for (const BenchInput& input : peered) {
        try {
            Pcre2Filter pcre2(input.min_repeats);
            std::u16string out;
            std::string error;
            if (!pcre2.run(input.text, out, error))
                agreement[input.name] = "PCRE2 failed: " + error;
            else
                agreement[input.name] = out == filtered(input) ? "same output" : "OUTPUT DIFFERS";
        } catch (const std::exception& e) {
            agreement[input.name] = e.what();
        }
    }

    for (const BenchInput& input : peered) {
        benchmark::RegisterBenchmark(("filter/" + input.name).c_str(), filter_benchmark, &input)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("pcre2_jit/" + input.name).c_str(), pcre2_benchmark, &input)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("qregularexpression/" + input.name).c_str(),
                                     qregularexpression_benchmark, &input)
            ->Unit(benchmark::kMillisecond);
    }
    for (const BenchInput& input : alone)
        benchmark::RegisterBenchmark(("filter/" + input.name).c_str(), filter_benchmark, &input)
            ->Unit(benchmark::kMillisecond);

    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-28s %12s %12s %10s  %s\n", "input", "filter ms", "PCRE2 ms", "speed-up",
                "PCRE2 output");
    for (const BenchInput& input : peered) {
        const double mine = reporter.seconds("filter/" + input.name);
        const double theirs = reporter.seconds("pcre2_jit/" + input.name);
        if (mine == 0)
            continue;
        if (theirs == 0)
            std::printf("%-28s %12.3f %12s %10s  %s\n", input.name.c_str(), mine * 1e3, "-", "-",
                        agreement[input.name].c_str());
        else
            std::printf("%-28s %12.3f %12.3f %9.0fx  %s\n", input.name.c_str(), mine * 1e3,
                        theirs * 1e3, theirs / mine, agreement[input.name].c_str());
    }
    std::printf("\n%-28s %12s %12s %10s\n", "family", "100k ms", "1M ms", "growth");
    for (const BenchInput& family : pathological_families(1)) {
        const std::string stem = family.name.substr(0, family.name.find('/'));
        const double small = reporter.seconds("filter/" + stem + "/" + std::to_string(GROWTH_FROM));
        const double large = reporter.seconds("filter/" + stem + "/" + std::to_string(GROWTH_TO));
        if (small == 0 || large == 0)
            continue;
        std::printf("%-28s %12.3f %12.3f %9.1fx\n", stem.c_str(), small * 1e3, large * 1e3,
                    large / small);
    }
    benchmark::Shutdown();
    return 0;
}
