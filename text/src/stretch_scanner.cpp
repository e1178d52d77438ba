// The scan of one stretch; see stretch_scanner.h.
#include "stretch_scanner.h"

#include "direct_scan.h"
#include "work_budget.h"

#include <optional>
#include <utility>

namespace quintara::hangul {

std::size_t StretchScanner::scan(const StretchContext& stretch, std::size_t x,
                                 std::vector<Cut>& cuts, RunsMemo* memo, std::size_t known_at,
                                 bool record)
{
    const std::size_t length = stretch.codes.size();
    const std::size_t stretch_end = stretch.offset(length);
    const std::size_t cuts_before = cuts.size();
    // Without a next stretch, the minimum count of the shortest unit
    // must fit in what is left.
    const std::uint64_t least = stretch.rules.least_syllables();
    const auto hopeless = [&](std::size_t at) {
        return !stretch.has_next() && length - at < least;
    };
    const auto apply = [&](std::size_t at, const Answer& answer, std::size_t& next) {
        if (answer.unit == 0) {
            next = at + 1;
            return false;
        }
        cuts.push_back({.begin = stretch.offset(at + answer.unit), .end = answer.end});
        if (answer.end >= stretch_end)
            return true;
        next = (answer.end - stretch.begin) / stretch.width;
        return false;
    };

    WorkBudget budget = length <= settings_.direct_stretch_limit
                            ? WorkBudget::unlimited(WorkStage::direct)
                            : WorkBudget(settings_.direct_budget * length, WorkStage::direct);
    while (x < length && !hopeless(x)) {
        const std::optional<Answer> answer = direct_answer(stretch, x, budget);
        if (!answer)
            break;
        if (apply(x, *answer, x))
            return answer->end;
    }
    if (x >= length || hopeless(x))
        return stretch_end;

    std::size_t runs_from = 0;
    KeptRuns known;
    if (!record && known_at != NOT_KNOWN && memo &&
        memo->take(known_at, length, runs_from, known) && runs_from <= x)
        runs_.adopt(stretch, runs_from, std::move(known));
    else
        // When recording, the runs of the whole stretch, so that the
        // second pass can take them back wherever its own direct scan
        // stops; a stretch whose runs come window by window is not
        // recorded, since its runs are never all held.
        runs_.prepare(stretch, record && !RunsScan::windowed(length, settings_.runs_window) ? 0 : x,
                      finder_);
    std::optional<std::size_t> matched_to_end;
    while (x < length && !hopeless(x)) {
        const Answer answer = runs_.answer_at(stretch, x);
        if (apply(x, answer, x)) {
            matched_to_end = answer.end;
            break;
        }
    }
    // Runs found window by window are never all held, so not recorded.
    const bool holds_all = runs_.holds_all();
    runs_.release_windows();
    if (matched_to_end)
        return *matched_to_end;
    // Only a stretch left as it was can meet the second pass unchanged.
    if (record && memo && cuts.size() == cuts_before && holds_all)
        memo->record(stretch.begin, length, runs_.runs_from(), runs_.take_runs());
    return stretch_end;
}

} // namespace quintara::hangul
