// A chunk cut into parts and filtered on a pool of threads; see
// clean_chunk_filter.h.
#include "clean_chunk_filter.h"

#include "clean_chunk_cut.h"
#include "clean_cpu_count.h"
#include "clean_utf8_check.h"

#include <algorithm>
#include <quintara/hangul_repeat_filter.h>
#include <system_error>

namespace quintara::clean {

namespace {

// The bytes of `text` that may lead a Hangul syllable (EA to ED).
std::size_t syllable_leads(std::string_view text)
{
    std::size_t found = 0;
    for (const char c : text)
        found += static_cast<unsigned char>(static_cast<unsigned char>(c) - 0xEA) <= 0xED - 0xEA;
    return found;
}

// About how many bytes of `text` lead a syllable, from 64 samples of 256
// bytes spread over it when it is longer than they are. Counting every byte
// of a window would be a visible share of the process on Latin text, which
// the filter passes over quickly (clean_bench's Latin text shows it).
std::size_t estimated_syllable_leads(std::string_view text)
{
    constexpr std::size_t SAMPLES = 64;
    constexpr std::size_t SAMPLE_BYTES = 256;
    if (text.size() <= SAMPLES * SAMPLE_BYTES)
        return syllable_leads(text);
    std::size_t found = 0;
    for (std::size_t k = 0; k < SAMPLES; ++k)
        found += syllable_leads(text.substr(k * (text.size() / SAMPLES), SAMPLE_BYTES));
    return found * (text.size() / (SAMPLES * SAMPLE_BYTES));
}

} // namespace

ChunkFilter::ChunkFilter(int min_repeats, std::size_t part_bytes, unsigned threads)
    : min_repeats_(min_repeats)
    , part_bytes_(std::max<std::size_t>(part_bytes, 1))
    , threads_(std::max(threads, 1u))
{
}

ChunkFilter::~ChunkFilter()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
}

unsigned ChunkFilter::default_threads()
{
    return std::clamp(usable_processors(), 1u, 8u);
}

template <typename PartEnd>
void ChunkFilter::cut(std::string_view text, std::size_t most_parts, PartEnd part_end)
{
    parts_.clear();
    const std::size_t part_bytes = std::max(part_bytes_, text.size() / most_parts);
    while (text.size() > part_bytes && parts_.size() + 1 < most_parts) {
        const std::size_t end = part_end(text, part_bytes);
        parts_.push_back(text.substr(0, end));
        text.remove_prefix(end);
    }
    if (!text.empty())
        parts_.push_back(text);
}

void ChunkFilter::cut_parts(std::string_view chunk)
{
    // Four parts per thread, whatever the chunk's size, taken by the threads
    // as they come free: the processors do not all run a thread as fast, and
    // with one part per thread the slowest part sets the time (clean_bench's
    // transcript-like Korean shows it). A part grows past its size when no
    // cut point lies in it.
    constexpr std::size_t PARTS_PER_THREAD = 4;
    cut(chunk, threads_ * PARTS_PER_THREAD, chunk_end);
}

void ChunkFilter::cut_validation_parts(std::string_view bytes)
{
    // One part per thread, each ending right after an ASCII byte.
    cut(bytes, threads_, [](std::string_view text, std::size_t part_bytes) {
        std::size_t end = part_bytes;
        while (end < text.size() && static_cast<unsigned char>(text[end - 1]) >= 0x80)
            ++end;
        return end;
    });
}

void ChunkFilter::take_parts(std::unique_lock<std::mutex>& lock)
{
    while (next_part_ < batch_parts_) {
        const std::size_t i = next_part_++;
        lock.unlock();
        if (job_ == Job::validate) {
            valid_[i] = is_valid_utf8(parts_[i]) ? 1 : 0;
        } else {
            results_[i].clear();
            collapse_korean_repeats_utf8(parts_[i], min_repeats_, results_[i]);
        }
        lock.lock();
        if (--parts_left_ == 0)
            finished_.notify_one();
    }
}

void ChunkFilter::work()
{
    std::unique_lock<std::mutex> lock(mutex_);
    std::size_t seen = 0;
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || batch_ != seen; });
        if (stopping_)
            return;
        seen = batch_;
        take_parts(lock);
    }
}

bool ChunkFilter::worth_sharing(std::string_view chunk) const
{
    // Text with little Hangul filters faster than the threads would take to
    // start, so sharing starts with a part's worth of Hangul (clean_bench's
    // Latin text against cat shows it).
    // One thread shares nothing: the chunk is filtered whole by the caller.
    return threads_ > 1 && chunk.size() > part_bytes_ &&
           estimated_syllable_leads(chunk) >= part_bytes_ / 3;
}

void ChunkFilter::run_batch(Job job)
{
    // Workers start when a batch first has more than one part. Where the
    // system has no thread to give, the threads there are (the caller's at
    // least) take all the parts.
    while (workers_.size() + 1 < threads_) {
        try {
            workers_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            threads_ = static_cast<unsigned>(workers_.size()) + 1;
        }
    }
    std::unique_lock<std::mutex> lock(mutex_);
    job_ = job;
    next_part_ = 0;
    batch_parts_ = parts_.size();
    parts_left_ = parts_.size();
    ++batch_;
    wake_.notify_all();
    take_parts(lock);
    finished_.wait(lock, [&] { return parts_left_ == 0; });
    batch_parts_ = 0;
}

std::span<const std::vector<std::string_view>> ChunkFilter::filter(std::string_view chunk)
{
    parts_.clear();
    if (worth_sharing(chunk))
        cut_parts(chunk);
    // One list for a chunk filtered whole, one per part otherwise.
    const std::size_t lists = std::max<std::size_t>(parts_.size(), 1);
    if (results_.size() < lists)
        results_.resize(lists);
    if (lists == 1) {
        results_[0].clear();
        collapse_korean_repeats_utf8(chunk, min_repeats_, results_[0]);
        return {results_.data(), 1};
    }
    run_batch(Job::filter);
    return {results_.data(), lists};
}

std::optional<std::size_t> ChunkFilter::first_invalid_utf8(std::string_view bytes)
{
    // The check is the first to read a mapping and takes its page faults.
    // Hangul text is checked in parts on the threads, which share the faults
    // as well as the check (clean_bench's transcript-like Korean shows it).
    parts_.clear();
    if (worth_sharing(bytes))
        cut_validation_parts(bytes);
    if (parts_.size() <= 1) {
        if (is_valid_utf8(bytes))
            return std::nullopt;
        return first_invalid_utf8_offset(bytes).value_or(bytes.size());
    }
    valid_.assign(parts_.size(), 0);
    run_batch(Job::validate);
    std::size_t offset = 0;
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        if (!valid_[i])
            return offset + first_invalid_utf8_offset(parts_[i]).value_or(parts_[i].size());
        offset += parts_[i].size();
    }
    return std::nullopt;
}

} // namespace quintara::clean
