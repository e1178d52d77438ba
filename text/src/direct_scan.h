// The direct strategy: the rules applied at one position, candidate unit by
// candidate unit from the longest, each count measured by comparing
// syllables. Cheap on the short stretches of ordinary text; quadratic on a
// long repetitive stretch, which is why it runs under a work budget there.
#pragma once

#include "stretch_answer.h"
#include "work_budget.h"

#include <cstddef>
#include <optional>

namespace quintara::hangul {

// The answer at syllable x of the stretch, or nothing if `budget` ran out
// before it was known.
std::optional<Answer> direct_answer(const StretchContext& stretch, std::size_t x,
                                    WorkBudget& budget);

} // namespace quintara::hangul
