// The second pass over the first pass's result, the text minus the first
// pass's cuts, at the stretches that hold a seed. It runs behind the first
// pass, taking each seeded stretch as soon as the first pass is past it and
// can cut nothing more there, while its text is still in the cache (run
// after the whole first pass, its reads would miss the cache). A stretch of
// the result that no cut touches is scanned in place; one that cuts join
// is assembled from the pieces of the text between them, scanned with the
// pass's rules, and its cuts mapped back to text offsets.
#pragma once

#include "encoded_text.h"
#include "hangul_repeat_rules.h"
#include "span_release.h"
#include "stretch_scanner.h"

#include <cstddef>
#include <span>
#include <vector>

namespace quintara::hangul {

// Where the first pass started on a stretch [begin, end) of the input: at
// the syllable `at`.
struct Seed {
    std::size_t at;
    std::size_t begin;
    std::size_t end;
};

class SeededScan {
public:
    SeededScan(const EncodedText& text, const PassRules& rules, StretchScanner& scanner,
               const std::vector<Cut>& first_cuts, std::vector<Cut>& cuts, RunsMemo* memo)
        : text_(text)
        , rules_(rules)
        , scanner_(scanner)
        , first_cuts_(first_cuts)
        , cuts_(cuts)
        , memo_(memo)
    {
    }

    const PassRules& rules() const { return rules_; }
    void add(const Seed& seed) { pending_.push_back(seed); }

    // The decoded codes of the text's [begin, begin + codes.size() * 3)
    // (UTF-8), lent by the first pass while it flushes the stretch they
    // belong to, and free to overwrite: a stretch of the result read from
    // inside them is read from there rather than decoded again, and one
    // assembled from pieces inside them is assembled there, moving the
    // pieces together, rather than in a copy. end_loan() before they go.
    void lend_codes(std::size_t begin, std::span<char16_t> codes)
    {
        lent_begin_ = begin;
        lent_ = codes;
    }
    void end_loan() { lent_ = {}; }

    // Scans the seeded stretches that end at or before `limit`: the first
    // pass has cut all it will before there.
    void flush(std::size_t limit)
    {
        // Most starts add no seed: then the list is empty, its room already
        // trimmed when it was last emptied here.
        if (pending_.empty())
            return;
        for (; next_ < pending_.size(); ++next_)
            if (!scan_seed(pending_[next_], limit))
                return;
        // Seeds pile up where cuts join every stretch to the next; their
        // room goes once they are scanned.
        if (pending_.capacity() > SEEDS_KEPT)
            std::vector<Seed>().swap(pending_);
        pending_.clear();
        next_ = 0;
    }

private:
    // The codes of the text's [begin, end), from the loan where it holds
    // them.
    std::u16string_view codes_of(std::size_t begin, std::size_t end);
    // Whether the loan holds the text's [begin, end).
    bool lent(std::size_t begin, std::size_t end) const
    {
        return !lent_.empty() && begin >= lent_begin_ &&
               end <= lent_begin_ + lent_.size() * text_.syllable_width();
    }

    // False when the seed's stretch reaches past `limit`; the walk along it
    // is then kept and goes on from where it stopped at the next call.
    bool scan_seed(const Seed& seed, std::size_t limit);
    // Sets the walk at the start of the result's stretch that holds the
    // seed, back across cuts from the seed; `i` is the first cut that begins
    // at or after the seed's input stretch.
    void start_walk(const Seed& seed, std::size_t i);

    // Room for this many seeds is kept for the next ones.
    static constexpr std::size_t SEEDS_KEPT = std::size_t{1} << 12;

    const EncodedText& text_;
    PassRules rules_;
    StretchScanner& scanner_;
    const std::vector<Cut>& first_cuts_;
    std::vector<Cut>& cuts_;
    RunsMemo* memo_;
    std::vector<Seed> pending_;
    std::size_t next_ = 0;
    std::size_t done_ = 0; // the result's stretches before here are done
    std::vector<char16_t> codes_;
    std::vector<char16_t> scratch_;
    std::size_t lent_begin_ = 0;
    std::span<char16_t> lent_;
    // A piece of the result's stretch: its syllables from `index` on are
    // the text's [begin, end).
    struct Piece {
        std::size_t index;
        std::size_t begin;
        std::size_t end;
    };
    // The pieces of a walk, in order, worked out again from the cuts each
    // time they are needed rather than held: a long stretch with a cut
    // every few syllables would hold more pieces than syllables.
    struct Pieces {
        const std::vector<Cut>& cuts;
        std::size_t width;
        std::size_t end;
        std::size_t y;
        std::size_t j;
        std::size_t index = 0;
        bool next(Piece& piece);
    };
    Pieces pieces_of_walk() const
    {
        return {.cuts = first_cuts_,
                .width = text_.syllable_width(),
                .end = walk_y_,
                .y = walk_begin_,
                .j = walk_first_cut_};
    }
    std::vector<Cut> found_;
    // The walk along a result's stretch that reached past the last limit:
    // where it stands, the next first-pass cut, the syllables so far.
    bool walking_ = false;
    std::size_t walk_y_ = 0;
    std::size_t walk_j_ = 0;
    std::size_t walk_length_ = 0;
    // Where the walk started, and the first cut at or after that.
    std::size_t walk_begin_ = 0;
    std::size_t walk_first_cut_ = 0;
};

} // namespace quintara::hangul
