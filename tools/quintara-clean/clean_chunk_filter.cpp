// Chunks cut into parts and filtered on a pool of threads, handed back part
// by part in order; see clean_chunk_filter.h.
#include "clean_chunk_filter.h"

#include "clean_chunk_cut.h"
#include "clean_cpu_count.h"
#include "clean_signals.h"
#include "clean_utf8_check.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <quintara/hangul_repeat_filter.h>
#include <sys/uio.h>
#include <system_error>
#include <unistd.h>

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

// Writes `pieces`, spans that follow each other in the result, to `fd` at
// `offset`, through partial writes and EINTR, at most 1024 iovecs a call
// (the least IOV_MAX of Linux and macOS).
ChunkFilter::Written write_pieces_at(int fd, long long offset,
                                     const std::vector<std::string_view>& pieces)
{
    constexpr std::size_t MOST_IOVECS = 1024;
    ChunkFilter::Written written{.file = 0, .offset = offset, .bytes = 0, .error = 0};
    std::vector<iovec> batch;
    std::size_t next = 0;
    while (next < pieces.size() || !batch.empty()) {
        // Spans that adjoin in the input join into one iovec.
        while (next < pieces.size() && batch.size() < MOST_IOVECS) {
            const std::string_view piece = pieces[next++];
            if (piece.empty())
                continue;
            if (!batch.empty() &&
                static_cast<const char*>(batch.back().iov_base) + batch.back().iov_len ==
                    piece.data())
                batch.back().iov_len += piece.size();
            else
                batch.push_back({const_cast<char*>(piece.data()), piece.size()});
        }
        if (batch.empty())
            break;
        const ssize_t done = ::pwritev(fd, batch.data(), static_cast<int>(batch.size()),
                                       static_cast<off_t>(offset + written.bytes));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            written.error = done < 0 ? errno : EIO;
            return written;
        }
        written.bytes += done;
        auto left = static_cast<std::size_t>(done);
        std::size_t first = 0;
        while (first < batch.size() && left >= batch[first].iov_len)
            left -= batch[first++].iov_len;
        batch.erase(batch.begin(), batch.begin() + static_cast<std::ptrdiff_t>(first));
        if (left > 0) {
            batch.front().iov_base = static_cast<char*>(batch.front().iov_base) + left;
            batch.front().iov_len -= left;
        }
    }
    return written;
}

} // namespace

ChunkFilter::ChunkFilter(int min_repeats, std::size_t part_bytes, unsigned threads)
    : min_repeats_(min_repeats)
    , part_bytes_(std::max<std::size_t>(part_bytes, 1))
    , threads_(threads)
{
}

ChunkFilter::~ChunkFilter()
{
    discard();
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
}

unsigned ChunkFilter::thread_count()
{
    if (threads_ == 0)
        threads_ = default_threads();
    return threads_;
}

unsigned ChunkFilter::default_threads()
{
    return std::clamp(usable_processors(), 1u, 8u);
}

template <typename PartEnd>
void ChunkFilter::cut(std::string_view text, std::size_t most_parts, PartEnd part_end,
                      std::vector<std::string_view>& parts) const
{
    parts.clear();
    const std::size_t part_bytes = std::max(part_bytes_, text.size() / most_parts);
    while (text.size() > part_bytes && parts.size() + 1 < most_parts) {
        const std::size_t end = part_end(text, part_bytes);
        parts.push_back(text.substr(0, end));
        text.remove_prefix(end);
    }
    if (!text.empty())
        parts.push_back(text);
}

bool ChunkFilter::worth_sharing(std::string_view chunk)
{
    // Text with little Hangul filters faster than the threads would take to
    // start, so sharing starts with a part's worth of Hangul (clean_bench's
    // Latin text against cat shows it).
    // One thread shares nothing: the chunk is filtered whole by the caller.
    return threads_ != 1 && chunk.size() > part_bytes_ &&
           estimated_syllable_leads(chunk) >= part_bytes_ / 3 && thread_count() > 1;
}

ChunkFilter::Batch& ChunkFilter::begin_batch(Job job)
{
    assert(started_ < MAX_STARTED);
    Batch& batch = batches_[(first_ + started_) % MAX_STARTED];
    batch.job = job;
    batch.checks = false;
    batch.whole = {};
    batch.checked = 0;
    batch.invalid = false;
    batch.parts.clear();
    batch.taken = 0;
    batch.finished = 0;
    batch.handed_back = 0;
    batch.to_run = 0;
    batch.sinks = {};
    return batch;
}

void ChunkFilter::start_workers()
{
    // Every worker is started by the caller before any takes a part: a
    // worker that starts the others while the rest take parts slows them
    // all (clean_bench's transcript-like Korean shows it). Where the system has
    // no thread to give, the threads there are (the caller's at least) take
    // all the parts. The workers take none of the signals that end the tool
    // (clean_signals.h).
    const EndingSignalsHeld held;
    while (workers_.size() + 1 < threads_) {
        try {
            workers_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            threads_ = static_cast<unsigned>(workers_.size()) + 1;
        }
    }
}

void ChunkFilter::hand_out(Batch& batch, bool shared)
{
    // Workers start when a batch is first shared out, once its parts can be
    // taken, so that each takes one as soon as it runs rather than waiting
    // to be woken. The parts of a batch that is not shared are left to
    // whichever thread comes for them first: with no workers that is the
    // caller, when it asks for the lists.
    if (batch.results.size() < batch.parts.size())
        batch.results.resize(batch.parts.size());
    if (batch.job == Job::validate)
        batch.valid.assign(batch.parts.size(), 0);
    if (!batch.sinks.empty())
        batch.written.assign(batch.parts.size(), {});
    batch.done.assign(batch.parts.size(), 0);
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        batch.to_run = batch.parts.size();
        ++started_;
    }
    if (shared && batch.parts.size() > 1)
        start_workers();
    if (!workers_.empty())
        wake_.notify_all();
}

ChunkFilter::Batch* ChunkFilter::batch_with_work()
{
    for (std::size_t k = 0; k < started_; ++k) {
        Batch& batch = batches_[(first_ + k) % MAX_STARTED];
        if (batch.taken < batch.to_run)
            return &batch;
    }
    return nullptr;
}

void ChunkFilter::run_part(Batch& batch, std::size_t i, std::unique_lock<std::mutex>& lock)
{
    ++batch.taken;
    lock.unlock();
    batch.results[i].clear();
    if (batch.job == Job::validate) {
        batch.valid[i] = is_valid_utf8(batch.parts[i]) ? 1 : 0;
    } else if (batch.checks) {
        const bool valid = is_valid_utf8(batch.parts[i]);
        lock.lock();
        ++batch.checked;
        batch.invalid = batch.invalid || !valid;
        if (&batch == &batches_[first_] && (batch.checked == batch.to_run || !valid))
            finished_.notify_one();
        lock.unlock();
        if (valid) {
            collapse_korean_repeats_utf8(batch.parts[i], min_repeats_, batch.results[i]);
            if (!batch.sinks.empty()) {
                const std::size_t file = i % batch.sinks.size();
                batch.written[i] = write_pieces_at(batch.sinks[file],
                                                   batch.sink_offset +
                                                       (batch.parts[i].data() - batch.whole.data()),
                                                   batch.results[i]);
                batch.written[i].file = file;
            }
        }
    } else {
        collapse_korean_repeats_utf8(batch.parts[i], min_repeats_, batch.results[i]);
    }
    lock.lock();
    batch.done[i] = 1;
    ++batch.finished;
    // The caller waits for the oldest batch only: for its next list, for all
    // of it, or (in discard()) for every part taken to finish. Waking it for
    // other parts would cost it a switch for nothing.
    if ((&batch == &batches_[first_] &&
         (i == batch.handed_back || batch.finished == batch.to_run)) ||
        batch.finished == batch.taken)
        finished_.notify_one();
}

void ChunkFilter::work()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        Batch* batch = nullptr;
        wake_.wait(lock, [&] { return stopping_ || (batch = batch_with_work()) != nullptr; });
        if (stopping_)
            return;
        run_part(*batch, batch->taken, lock);
    }
}

void ChunkFilter::cut_filter_parts(std::string_view chunk, Batch& batch, bool shared) const
{
    if (shared) {
        // Four parts per thread, whatever the chunk's size, taken by the
        // threads as they come free: the processors do not all run a thread
        // as fast, and with one part per thread the slowest part sets the
        // time (clean_bench's transcript-like Korean shows it). A part grows
        // past its size when no cut point lies in it.
        constexpr std::size_t PARTS_PER_THREAD = 4;
        cut(chunk, threads_ * PARTS_PER_THREAD, chunk_end, batch.parts);
    } else if (batch.checks) {
        // Parts of two part sizes (256 KiB for the default windows), which a
        // processor's second-level cache holds, each filtered right after it
        // is validated (clean_bench's Latin text shows it).
        const std::size_t part_bytes = 2 * part_bytes_;
        cut(chunk, std::max<std::size_t>((chunk.size() + part_bytes - 1) / part_bytes, 1),
            chunk_end, batch.parts);
    } else {
        batch.parts.push_back(chunk);
    }
}

void ChunkFilter::start(std::string_view chunk)
{
    Batch& batch = begin_batch(Job::filter);
    const bool shared = worth_sharing(chunk);
    cut_filter_parts(chunk, batch, shared);
    hand_out(batch, shared);
}

void ChunkFilter::start_unchecked(std::string_view chunk)
{
    Batch& batch = begin_batch(Job::filter);
    batch.checks = true;
    batch.whole = chunk;
    const bool shared = worth_sharing(chunk);
    cut_filter_parts(chunk, batch, shared);
    hand_out(batch, shared);
}

void ChunkFilter::start_unchecked_to(std::string_view chunk, std::span<const int> files,
                                     long long offset)
{
    assert(!files.empty());
    Batch& batch = begin_batch(Job::filter);
    batch.checks = true;
    batch.whole = chunk;
    batch.sinks = files;
    batch.sink_offset = offset;
    const bool shared = worth_sharing(chunk);
    cut_filter_parts(chunk, batch, shared);
    hand_out(batch, shared);
}

void ChunkFilter::start_whole(std::string_view chunk)
{
    assert(started_ == 0);
    if (!worth_sharing(chunk)) {
        start_unchecked(chunk);
        return;
    }
    // All of it is validated first, on all the threads, so that each part's
    // pieces can be written as soon as the part is filtered rather than
    // once the last part is validated (clean_bench's transcript-like Korean
    // shows it). A chunk that is not shared is validated and filtered part
    // by part, each part while it is in cache.
    start_validation(chunk);
    start(chunk);
}

template <typename Ready>
void ChunkFilter::wait_helping(std::unique_lock<std::mutex>& lock, Ready ready)
{
    while (!ready()) {
        if (Batch* waiting = batch_with_work()) {
            run_part(*waiting, waiting->taken, lock);
            continue;
        }
        finished_.wait(lock, [&] { return ready() || batch_with_work() != nullptr; });
    }
}

std::optional<std::size_t> ChunkFilter::first_invalid_utf8_of_started()
{
    assert(started_ > 0);
    Batch& batch = batches_[first_];
    if (batch.job == Job::validate) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wait_helping(lock, [&] { return batch.finished == batch.to_run; });
            first_ = (first_ + 1) % MAX_STARTED;
            --started_;
        }
        std::size_t offset = 0;
        for (std::size_t i = 0; i < batch.parts.size(); ++i) {
            if (!batch.valid[i])
                return offset +
                       first_invalid_utf8_offset(batch.parts[i]).value_or(batch.parts[i].size());
            offset += batch.parts[i].size();
        }
        return std::nullopt;
    }
    assert(batch.checks);
    {
        std::unique_lock<std::mutex> lock(mutex_);
        wait_helping(lock, [&] { return batch.invalid || batch.checked == batch.to_run; });
        if (!batch.invalid)
            return std::nullopt;
    }
    // A cut may fall inside a bad sequence, so the offset is found in the
    // whole chunk.
    return first_invalid_utf8_offset(batch.whole).value_or(batch.whole.size());
}

bool ChunkFilter::next_part(std::size_t& i)
{
    assert(started_ > 0);
    Batch& batch = batches_[first_];
    std::unique_lock<std::mutex> lock(mutex_);
    assert(!batch.checks || (batch.checked == batch.to_run && !batch.invalid));
    i = batch.handed_back;
    if (i == batch.to_run) {
        first_ = (first_ + 1) % MAX_STARTED;
        --started_;
        return false;
    }
    // While part i is not done, the caller filters parts too: part i itself
    // when no thread took it yet, else the oldest part that no thread took.
    wait_helping(lock, [&] { return batch.done[i] != 0; });
    ++batch.handed_back;
    return true;
}

const std::vector<std::string_view>* ChunkFilter::next_list()
{
    Batch& batch = batches_[first_];
    assert(batch.sinks.empty());
    std::size_t i = 0;
    return next_part(i) ? &batch.results[i] : nullptr;
}

std::optional<ChunkFilter::Written> ChunkFilter::next_written()
{
    Batch& batch = batches_[first_];
    assert(!batch.sinks.empty());
    std::size_t i = 0;
    if (!next_part(i))
        return std::nullopt;
    return batch.written[i];
}

void ChunkFilter::discard()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (std::size_t k = 0; k < started_; ++k) {
        Batch& batch = batches_[(first_ + k) % MAX_STARTED];
        batch.to_run = batch.taken;
    }
    finished_.wait(lock, [&] {
        for (std::size_t k = 0; k < started_; ++k) {
            const Batch& batch = batches_[(first_ + k) % MAX_STARTED];
            if (batch.finished != batch.taken)
                return false;
        }
        return true;
    });
    started_ = 0;
}

void ChunkFilter::start_validation(std::string_view bytes)
{
    // The check is the first to read a mapping and takes its page faults.
    // Hangul text is checked in parts on the threads, which share the faults
    // as well as the check (clean_bench's transcript-like Korean shows it).
    Batch& batch = begin_batch(Job::validate);
    const bool shared = worth_sharing(bytes);
    if (shared) {
        // One part per thread, each ending right after an ASCII byte.
        cut(
            bytes, threads_,
            [](std::string_view text, std::size_t part_bytes) {
                std::size_t end = part_bytes;
                while (end < text.size() && static_cast<unsigned char>(text[end - 1]) >= 0x80)
                    ++end;
                return end;
            },
            batch.parts);
    } else {
        batch.parts.push_back(bytes);
    }
    hand_out(batch, shared);
}

std::optional<std::size_t> ChunkFilter::first_invalid_utf8(std::string_view bytes)
{
    assert(started_ == 0);
    start_validation(bytes);
    return first_invalid_utf8_of_started();
}

} // namespace quintara::clean
