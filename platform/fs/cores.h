// How many threads a batch may keep busy at once.
#pragma once

#include <cstddef>

namespace fs {

// The processors this process may run on (its affinity, so `taskset -c 0` counts one); at least 1.
std::size_t AvailableCores();

// Threads a batch of `files` starts beside its own for `jobs` jobs at once (0: one a core): none
// for one job, or where a batch is too small for a thread to gain on its start.
std::size_t HelperThreads(std::size_t jobs, std::size_t files, std::size_t smallest_batch);

}  // namespace fs
