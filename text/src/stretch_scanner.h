// The scan of one stretch: the direct scan under its budget, then the runs,
// their answers applied position by position and the cuts recorded; and the
// runs of long stretches that the first pass left unchanged, kept for the
// second pass to take back (RunsMemo), which spares it one of the two
// searches for runs on a text such as the Thue-Morse word, whose first pass
// changes nothing.
#pragma once

#include "repetition_run.h"
#include "repetition_runs.h"
#include "runs_scan.h"
#include "scan_settings.h"
#include "span_release.h"
#include "stretch_answer.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace quintara::hangul {

// No text offset: the stretch's runs are not in the memo.
constexpr std::size_t NOT_KNOWN = SIZE_MAX;

class RunsMemo {
public:
    void record(std::size_t begin, std::size_t length, std::size_t runs_from, KeptRuns runs)
    {
        entries_.push_back(
            {.begin = begin, .length = length, .runs_from = runs_from, .runs = std::move(runs)});
    }

    // Hands over the runs recorded for the stretch at `begin` of `length`
    // syllables; stretches must be asked for in increasing order, and each
    // is handed over once.
    bool take(std::size_t begin, std::size_t length, std::size_t& runs_from, KeptRuns& runs)
    {
        while (next_ < entries_.size() && entries_[next_].begin < begin)
            ++next_;
        if (next_ == entries_.size() || entries_[next_].begin != begin ||
            entries_[next_].length != length)
            return false;
        Entry& entry = entries_[next_];
        runs_from = entry.runs_from;
        runs = std::move(entry.runs);
        return true;
    }

private:
    struct Entry {
        std::size_t begin;
        std::size_t length;
        std::size_t runs_from;
        KeptRuns runs;
    };
    std::vector<Entry> entries_;
    std::size_t next_ = 0;
};

class StretchScanner {
public:
    explicit StretchScanner(const ScanSettings& settings)
        : settings_(settings)
        , finder_(settings.lyndon_budget)
        , runs_(settings.runs_window)
    {
    }

    // Scans from syllable x; returns the offset where the scan goes on.
    // `record` keeps the runs it finds in `memo`; otherwise `known_at`, unless
    // NOT_KNOWN, is the text offset under which `memo` may hold this
    // stretch's runs.
    std::size_t scan(const StretchContext& stretch, std::size_t x, std::vector<Cut>& cuts,
                     RunsMemo* memo, std::size_t known_at, bool record);

private:
    ScanSettings settings_;
    RunFinder finder_;
    RunsScan runs_;
};

} // namespace quintara::hangul
