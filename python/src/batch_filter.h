// The filter over a batch of strs on a number of threads, the calling thread
// among them: each thread takes the next few texts in order until none is
// left. Needs no GIL.
#pragma once

#include "str_storage.h"

#include <vector>

namespace quintara::python {

// The results of `texts`, in order, on `threads` threads (1: the calling
// thread alone). Rethrows on the calling thread what a thread threw
// (std::bad_alloc), after every thread has ended.
std::vector<FilteredStr> filter_batch(const std::vector<StrView>& texts, int min_repeats,
                                      int threads);

} // namespace quintara::python
