// Candidate flags: the exact rule, the scalar reference that the kernels
// are held to, and the choice per block between it and the candidate
// kernel (kernels/candidate_kernel.h).
#include "repeat_candidates.h"

#include "encoded_views.h"
#include "hangul_classes.h"
#include "kernels/candidate_masks.h"
#include "work_counts.h"

#include <algorithm>

namespace quintara::hangul {

namespace {

using kernels::BLOCK;
using kernels::RUN_BLOCKS;
using kernels::UTF16_READ;
using kernels::UTF8_READ;

static_assert(RepeatCandidates::WINDOW_BLOCKS == RUN_BLOCKS);
static_assert(RepeatCandidates::FLAG_BLOCK == BLOCK);

// One of the three bytes from `from` of the `n` bytes at `s` could lead a
// syllable.
inline bool utf8_lead_within_three(const unsigned char* s, std::size_t n, std::size_t from)
{
    for (std::size_t i = from; i < from + 3 && i < n; ++i)
        if (is_syllable_lead_byte(s[i]))
            return true;
    return false;
}

// --- The exact rule --------------------------------------------------------

// The exact rule is compiled once per encoding (encoded_views.h). next()
// asks it about every kernel flag it hands on; on transcript-like Korean it
// keeps about half of them in UTF-16 and most of them in UTF-8.

// The rule at p, a syllable: a second occurrence of some unit from p, of
// shortest_unit syllables or more, must start back to back, inside the rest
// of p's stretch, or (when `spaced`) for the unit that is the whole rest, at
// the start of the next stretch after whitespace.
// `after` keeps the end of the whitespace after the last stretch end asked
// about: the positions of one stretch all pass over the same run of it, and
// each is read once however long it is.
template <typename View>
bool exact_flag(const View& text, std::size_t p, bool spaced, std::size_t shortest_unit,
                WhitespaceAfter& after)
{
    constexpr std::size_t width = View::width;
    // The rest of p's stretch, [p, end), of `rest` syllables.
    std::size_t rest = 1;
    while (text.syllable_at(p + rest * width)) {
        if (++rest > RepeatCandidates::EXACT_REST_LIMIT) {
            count_work(WorkStage::prefilter, rest);
            return true;
        }
    }
    count_work(WorkStage::prefilter, 2 * rest);
    const std::size_t end = p + rest * width;
    // Back to back, a unit of d syllables: both occurrences fit in the rest.
    for (std::size_t d = shortest_unit; 2 * d <= rest; ++d) {
        if (text.same_syllable(p, p + d * width))
            return true;
    }
    if (!spaced || rest < shortest_unit)
        return false;
    // After whitespace: the next stretch starts with the whole rest (code
    // units equal to a syllable's are that syllable).
    if (after.from != end) {
        after.from = end;
        after.to = text.skip_whitespace(end);
        count_work(WorkStage::prefilter, 1 + (after.to - end));
    }
    const std::size_t next = after.to;
    if (next == end || next + (end - p) > text.n)
        return false;
    for (std::size_t i = 0; i < rest; ++i) {
        if (!text.same_syllable(p + i * width, next + i * width))
            return false;
    }
    return true;
}

} // namespace

bool RepeatCandidates::flagged(std::size_t p) const
{
    if (!text_.syllable_at(p))
        return false;
    if (text_.is_utf8())
        return exact_flag(Utf8View(text_), p, spaced_, shortest_unit_, whitespace_after_);
    return exact_flag(Utf16View(text_), p, spaced_, shortest_unit_, whitespace_after_);
}

std::uint64_t RepeatCandidates::block_scalar(std::size_t x) const
{
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < BLOCK && x + i < text_.size(); ++i)
        if (flagged(x + i))
            bits |= std::uint64_t{1} << i;
    return bits;
}

std::size_t RepeatCandidates::blocks(std::size_t x, std::span<std::uint64_t> flags) const
{
    const std::size_t n = text_.size();
    // The blocks from x that lie far enough from both ends of the text.
    std::size_t count = 0;
    if (kernels_ != nullptr && text_.is_utf8()) {
        if (x > 0 && x + UTF8_READ <= n)
            count = std::min({flags.size(), RUN_BLOCKS, (n - x - UTF8_READ) / BLOCK + 1});
    } else if (kernels_ != nullptr && x + UTF16_READ <= n) {
        count = std::min(flags.size(), (n - x - UTF16_READ) / BLOCK + 1);
    }
    if (count == 0) {
        flags[0] = block_scalar(x);
        return 1;
    }
    if (text_.is_utf8())
        kernels_->utf8_blocks(text_.utf8_data(), x, count, flags.data(), judge_space_runs_);
    else
        kernels_->utf16_blocks(text_.utf16_data(), x, count, flags.data());
    return count;
}

RepeatCandidates::RepeatCandidates(const EncodedText& text, const PassRules& rules, bool vector,
                                   bool judge_space_runs)
    : text_(text)
    , spaced_(rules.whitespace_between)
    , shortest_unit_(rules.shortest_unit)
    , kernels_(vector ? active_kernels() : nullptr)
    , judge_space_runs_(judge_space_runs)
{
}

RepeatCandidates::RepeatCandidates(const EncodedText& text, const PassRules& rules, Kernel kernel,
                                   bool judge_space_runs)
    : text_(text)
    , spaced_(rules.whitespace_between)
    , shortest_unit_(rules.shortest_unit)
    , kernels_(&kernel_table(kernel))
    , judge_space_runs_(judge_space_runs)
{
}

std::size_t RepeatCandidates::next(std::size_t from)
{
    return find<true>(from);
}

template <bool check> std::size_t RepeatCandidates::find(std::size_t from)
{
    const std::size_t n = text_.size();
    while (from < n) {
        const std::size_t x = from - from % BLOCK;
        if (x < window_at_ || x >= window_at_ + window_blocks_ * BLOCK) {
            // Text without syllables is passed over by the plain search,
            // which is cheaper than working out flags. Right after a block
            // with flags the text is taken to go on in Korean, and the search
            // is left out; so it is in UTF-8 where a lead byte comes right
            // away (in UTF-16 the same look at one code unit costs more than
            // it saves). The filter benchmark (run_text_bench) shows it on
            // transcript-like Korean.
            const bool korean =
                (window_blocks_ != 0 && window_at_ + window_blocks_ * BLOCK == x &&
                 window_[window_blocks_ - 1] != 0) ||
                (text_.is_utf8() && utf8_lead_within_three(text_.utf8_data(), n, from));
            const std::size_t syllable = korean ? from : text_.find_syllable(from);
            count_work(WorkStage::prefilter, 1 + (std::min(syllable, n) - from));
            if (syllable >= n)
                return n;
            if (syllable >= x + BLOCK) {
                from = syllable;
                continue;
            }
            window_blocks_ = blocks(x, window_);
            window_at_ = x;
            count_work(WorkStage::prefilter, window_blocks_ * BLOCK);
        }
        // The window's flag words from x's on, the words without flags
        // passed over in a loop of their own rather than by a new turn of
        // the outer one, which runs fewer instructions per block of
        // ordinary text (the filter benchmark, run_text_bench, on
        // transcript-like Korean as UTF-8).
        std::size_t at = (x - window_at_) / BLOCK;
        std::uint64_t bits = window_[at] & (~std::uint64_t{0} << (from - x));
        for (;;) {
            // The kernel's flags are a superset: each one is checked by the
            // exact rule, unless the caller's own work at it does as much.
            for (; bits != 0; bits &= bits - 1) {
                const std::size_t p =
                    window_at_ + at * BLOCK + static_cast<std::size_t>(__builtin_ctzll(bits));
                if (!check || kernels_ == nullptr || flagged(p))
                    return p;
            }
            if (++at == window_blocks_)
                break;
            bits = window_[at];
        }
        from = window_at_ + window_blocks_ * BLOCK;
    }
    return n;
}

template std::size_t RepeatCandidates::find<false>(std::size_t);

} // namespace quintara::hangul
