// The second pass; see second_pass.h.
#include "second_pass.h"

#include "back_to_back.h"
#include "work_counts.h"

#include <algorithm>
#include <cstring>

namespace quintara::hangul {

namespace {

// A long stretch's buffers go once it is scanned, so that they do not add to
// what the next phase holds; shorter ones are kept for the next stretch.
template <typename T> void release_if_large(std::vector<T>& buffer)
{
    if (buffer.capacity() > RunFinder::KEPT_BUFFER_UNITS)
        std::vector<T>().swap(buffer);
}

} // namespace

std::u16string_view SeededScan::codes_of(std::size_t begin, std::size_t end)
{
    const std::size_t width = text_.syllable_width();
    if (lent(begin, end))
        return {lent_.data() + (begin - lent_begin_) / width, (end - begin) / width};
    return text_.codes(begin, end, scratch_);
}

// False when the seed's stretch reaches past `limit`; the walk along it
// is then kept and goes on from where it stopped at the next call.
bool SeededScan::scan_seed(const Seed& seed, std::size_t limit)
{
    const std::size_t width = text_.syllable_width();
    const std::uint64_t least = rules_.least_syllables();
    if (!walking_) {
        if (seed.at < done_)
            return true;
        // The first cut that begins at or after the seed's stretch; the
        // list holds only the cuts since the kept spans were last handed
        // on.
        const std::size_t i = static_cast<std::size_t>(
            std::partition_point(first_cuts_.begin(), first_cuts_.end(),
                                 [&](const Cut& cut) { return cut.begin < seed.begin; }) -
            first_cuts_.begin());
        count_work(WorkStage::second_pass, 1);
        // An input stretch that no cut touches is a stretch of the result
        // as it stands, most often too short to hold a match.
        if ((i == first_cuts_.size() || first_cuts_[i].begin > seed.end) &&
            (i == 0 || first_cuts_[i - 1].end < seed.begin)) {
            if (seed.end > limit)
                return false;
            done_ = seed.end;
            if ((seed.end - seed.begin) / width < least)
                return true;
            const std::u16string_view codes = codes_of(seed.begin, seed.end);
            count_work(WorkStage::second_pass, codes.size());
            if (!may_repeat_back_to_back(codes, rules_.shortest_unit))
                return true;
            const StretchContext stretch{.codes = codes,
                                         .begin = seed.begin,
                                         .width = width,
                                         .next_codes = {},
                                         .next_begin = 0,
                                         .next_linked = false,
                                         .chains = nullptr,
                                         .rules = rules_};
            scanner_.scan(stretch, 0, cuts_, memo_, seed.begin, false);
            release_if_large(scratch_);
            return true;
        }
        start_walk(seed, i);
    }
    // Forward to the end of the result's stretch, noting where each piece
    // of it lies in the text. Only what the first pass can no longer cut
    // is taken: its later cuts begin a syllable or more after `limit`.
    // Each piece is bounded by the next cut, so a syllable is read once
    // however many cuts fall inside one input stretch.
    const std::size_t settled = limit + width;
    for (;;) {
        if (walk_y_ > limit)
            return false;
        if (walk_j_ < first_cuts_.size() && first_cuts_[walk_j_].begin == walk_y_) {
            walk_y_ = first_cuts_[walk_j_++].end;
            count_work(WorkStage::second_pass, 1);
            continue;
        }
        if (!text_.syllable_at(walk_y_))
            break;
        const std::size_t bound =
            walk_j_ < first_cuts_.size() ? std::min(first_cuts_[walk_j_].begin, settled) : settled;
        const std::size_t stop = text_.find_non_syllable(walk_y_, bound);
        count_work(WorkStage::second_pass, 1 + (stop - walk_y_) / width);
        walk_length_ += (stop - walk_y_) / width;
        walk_y_ = stop;
    }
    walking_ = false;
    done_ = walk_y_;
    if (walk_length_ < least)
        return true;
    // Most such stretches are too short to hold a match, and their
    // syllables are only gathered here.
    std::size_t pieces = 0;
    std::u16string_view assembled;
    // The last piece ends where the walk stopped.
    Piece first{};
    if (!lent_.empty() && pieces_of_walk().next(first) && lent(first.begin, walk_y_)) {
        // The pieces move together within the loan, each to where the one
        // before it ends; none moves right, so none overwrites a piece still
        // to move.
        char16_t* const start = lent_.data() + (first.begin - lent_begin_) / width;
        char16_t* out = start;
        Pieces all = pieces_of_walk();
        for (Piece piece; all.next(piece); ++pieces) {
            const std::size_t length = (piece.end - piece.begin) / width;
            std::memmove(out, lent_.data() + (piece.begin - lent_begin_) / width,
                         length * sizeof(char16_t));
            out += length;
        }
        end_loan();
        assembled = {start, static_cast<std::size_t>(out - start)};
    } else {
        codes_.clear();
        codes_.reserve(walk_length_);
        Pieces all = pieces_of_walk();
        for (Piece piece; all.next(piece); ++pieces) {
            const std::u16string_view part = codes_of(piece.begin, piece.end);
            codes_.insert(codes_.end(), part.begin(), part.end());
        }
        assembled = {codes_.data(), codes_.size()};
    }
    count_work(WorkStage::second_pass, assembled.size() + pieces);
    if (!may_repeat_back_to_back(assembled, rules_.shortest_unit))
        return true;
    const StretchContext stretch{.codes = assembled,
                                 .begin = 0,
                                 .width = 1,
                                 .next_codes = {},
                                 .next_begin = 0,
                                 .next_linked = false,
                                 .chains = nullptr,
                                 .rules = rules_};
    found_.clear();
    scanner_.scan(stretch, 0, found_, memo_, NOT_KNOWN, false);
    // Assembled index to text offset: cuts come in order, so do pieces.
    Pieces again = pieces_of_walk();
    Piece piece;
    Piece next;
    again.next(piece);
    bool more = again.next(next);
    const auto offset = [&](std::size_t index) {
        while (more && next.index <= index) {
            piece = next;
            more = again.next(next);
        }
        return piece.begin + width * (index - piece.index);
    };
    for (const Cut& cut : found_) {
        const std::size_t begin = offset(cut.begin);
        cuts_.push_back({.begin = begin, .end = offset(cut.end - 1) + width});
    }
    count_work(WorkStage::second_pass, found_.size() + pieces);
    release_if_large(codes_);
    release_if_large(scratch_);
    release_if_large(found_);
    return true;
}

// Sets the walk at the start of the result's stretch that holds the
// seed, back across cuts from the seed; `i` is the first cut that begins
// at or after the seed's input stretch.
void SeededScan::start_walk(const Seed& seed, std::size_t i)
{
    const std::size_t width = text_.syllable_width();
    std::size_t j = i;
    while (j < first_cuts_.size() && first_cuts_[j].begin < seed.at)
        ++j;
    std::size_t y = seed.at;
    std::size_t steps = 1 + (j - i);
    for (;; ++steps) {
        if (j > 0 && first_cuts_[j - 1].end == y)
            y = first_cuts_[--j].begin;
        else if (text_.syllable_before(y))
            y -= width;
        else
            break;
    }
    count_work(WorkStage::second_pass, steps);
    walking_ = true;
    walk_y_ = y;
    walk_j_ = j;
    walk_length_ = 0;
    walk_begin_ = y;
    walk_first_cut_ = j;
}

// The pieces of the walk that just ended at walk_y_, from the cuts between
// its start and its end: each piece runs from a cut's end (or the start) to
// the next cut's begin (or the end), and holds only syllables.
bool SeededScan::Pieces::next(Piece& piece)
{
    for (;;) {
        if (j < cuts.size() && cuts[j].begin == y) {
            y = cuts[j++].end;
            continue;
        }
        if (y >= end)
            return false;
        const std::size_t stop = j < cuts.size() ? std::min(cuts[j].begin, end) : end;
        piece = {.index = index, .begin = y, .end = stop};
        index += (stop - y) / width;
        y = stop;
        return true;
    }
}

} // namespace quintara::hangul
