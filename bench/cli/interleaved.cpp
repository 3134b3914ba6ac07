// Whole processes timed in turn, for bench/create_bench.sh: each round runs every command once
// (after a shell command that prepares it), starting with a different one each round, so that a
// change of load on a shared machine falls on every command alike, where hyperfine times one
// command's runs in a block of their own. Prints each command's median and its ratio to the first.
//
// Usage: interleaved ROUNDS PREPARE COMMAND [';' COMMAND]...   (COMMAND is its words)
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The time from starting `words` to its end, or a negative one when it failed.
double RunOnce(const std::vector<char*>& words) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, STDOUT_FILENO);
    ::execvp(words[0], words.data());
    ::_exit(127);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: interleaved ROUNDS PREPARE COMMAND [';' COMMAND]...\n");
    return 2;
  }
  const int rounds = std::atoi(argv[1]);
  const std::string prepare = argv[2];
  std::vector<std::vector<char*>> commands(1);
  for (int i = 3; i < argc; ++i) {
    if (std::string(argv[i]) == ";") {
      commands.emplace_back();
      continue;
    }
    commands.back().push_back(argv[i]);
  }
  for (auto& words : commands) words.push_back(nullptr);
  std::vector<std::vector<double>> times(commands.size());
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t k = 0; k < commands.size(); ++k) {
      const std::size_t c = (k + std::size_t(round)) % commands.size();
      if (!prepare.empty() && std::system(prepare.c_str()) != 0) return 1;
      const double us = RunOnce(commands[c]);
      if (us < 0) {
        std::fprintf(stderr, "interleaved: %s failed\n", commands[c][0]);
        return 1;
      }
      times[c].push_back(us);
    }
  }
  std::vector<double> medians;
  for (auto& t : times) {
    std::sort(t.begin(), t.end());
    medians.push_back(t[t.size() / 2]);
  }
  std::printf("| command | median [ms] | 10th to 90th percentile [ms] | to the first |\n|---|---|---|---|\n");
  for (std::size_t c = 0; c < commands.size(); ++c) {
    const char* program = std::strrchr(commands[c][0], '/');
    std::string name = program ? program + 1 : commands[c][0];
    if (commands[c].size() > 2) name += std::string(" ") + commands[c][1];
    const auto& t = times[c];
    std::printf("| `%s` | %.3f | %.3f to %.3f | %.2f |\n", name.c_str(), medians[c] / 1000, t[t.size() / 10] / 1000,
                t[t.size() * 9 / 10] / 1000, medians[c] / medians[0]);
  }
  return 0;
}
