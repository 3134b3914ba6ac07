// Benchmark inputs written once into a temporary folder, and the process's peak memory.
#pragma once

#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace bench_scratch {

// A new folder named after `prefix`, filled by `write(folder)` in a child process so that making
// the files leaves this process's peak memory alone; removed when the program ends. `write`
// returns false when it failed.
template <typename Write>
std::filesystem::path FolderMadeByChild(const std::string& prefix, Write write) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "_XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) std::abort();
  const pid_t child = ::fork();
  if (child == 0) ::_exit(write(pattern) ? 0 : 1);
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || status != 0) std::abort();
  return std::filesystem::path(pattern);
}

inline double PeakMegabytes() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0;
}

}  // namespace bench_scratch
