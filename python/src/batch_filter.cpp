// The filter over a batch of strs on several threads (batch_filter.h).
#include "batch_filter.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>

namespace quintara::python {

namespace {

// Texts taken at a time, so that short lines do not all meet at the counter.
constexpr std::size_t TAKEN_AT_ONCE = 32;

} // namespace

std::vector<FilteredStr> filter_batch(const std::vector<StrView>& texts, int min_repeats,
                                      int threads)
{
    std::vector<FilteredStr> results(texts.size());
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex failure_lock;

    const auto work = [&] {
        try {
            while (!failed.load(std::memory_order_relaxed)) {
                const std::size_t from = next.fetch_add(TAKEN_AT_ONCE, std::memory_order_relaxed);
                if (from >= texts.size())
                    return;
                const std::size_t to = std::min(texts.size(), from + TAKEN_AT_ONCE);
                for (std::size_t i = from; i < to; ++i)
                    results[i] = filter_str(texts[i], min_repeats);
            }
        } catch (...) {
            const std::lock_guard<std::mutex> lock(failure_lock);
            if (!failure)
                failure = std::current_exception();
            failed.store(true, std::memory_order_relaxed);
        }
    };

    const std::size_t groups = (texts.size() + TAKEN_AT_ONCE - 1) / TAKEN_AT_ONCE;
    const std::size_t helpers =
        std::min(static_cast<std::size_t>(std::max(threads, 1)), std::max<std::size_t>(groups, 1)) -
        1;
    std::vector<std::thread> pool;
    pool.reserve(helpers);
    try {
        for (std::size_t t = 0; t < helpers; ++t)
            pool.emplace_back(work);
    } catch (...) {
        // A thread that cannot be started leaves its share to the others.
    }
    work();
    for (std::thread& thread : pool)
        thread.join();
    if (failure)
        std::rethrow_exception(failure);
    return results;
}

} // namespace quintara::python
