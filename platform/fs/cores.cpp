/*
 * Sizes a batch's set of helper threads from its jobs, files and usable processors.
 */
#include "platform/fs/cores.h"

#include <sched.h>

#include <algorithm>

namespace fs {

std::size_t AvailableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

std::size_t HelperThreads(std::size_t jobs, std::size_t files, std::size_t smallest_batch) {
  if (files < 2 || files < smallest_batch) return 0;
  if (jobs == 0) jobs = AvailableCores();
  // The calling thread is one of the workers: 8 jobs on 3 files give 2 helpers. Both numbers are
  // at least 1 here, so this cannot wrap.
  return std::min(jobs, files) - 1;
}

}  // namespace fs
