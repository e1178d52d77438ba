// The adversarial families (tests/support/adversarial_texts.h), each made to
// drive one stage of the scan hardest, against the step-by-step reference
// scan: both passes and the whole filter, under every scan setting, in
// UTF-16 and UTF-8, under each family's min_repeats, at lengths where the
// reference scan still runs in moments. The randomized test covers short
// texts of every mix; these are the shapes that exercise many cuts in one
// stretch, chains, long whitespace runs and the runs of every period.
// Free of Qt, like the randomized test.
#include "adversarial_texts.h"
#include "reference_check.h"

#include <array>
#include <cstdio>
#include <string>

int main()
{
    constexpr std::array<std::size_t, 3> LENGTHS = {700, 2500, 9000};
    int failures = 0;
    for (const adversarial::Family& family : adversarial::families()) {
        for (const std::size_t length : LENGTHS) {
            const std::u16string text = adversarial::make_text(family, length);
            for (const int min_repeats : family.min_repeats) {
                const std::string fault = reference::check_against_reference(text, min_repeats);
                if (!fault.empty()) {
                    std::printf("FAIL %s at %zu code units, min_repeats %d: %s\n",
                                family.name.c_str(), text.size(), min_repeats, fault.c_str());
                    ++failures;
                }
            }
        }
    }
    std::printf("%s\n", failures == 0 ? "all passed" : "FAILED");
    return failures == 0 ? 0 : 1;
}
