// Runs the installed icotarvix-cli as a whole process and collects what it printed.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace cli_test {

struct Outcome {
  int status = -1;  // the exit status; -1 when it did not exit normally
  std::string out;
  std::string err;
};

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `program` with `args`; its output and error streams go to files in `scratch`, or its error
// stream to `err_fd` when one is given (a terminal, for the progress line). Its input is
// `in_path` (default: nothing), its output `out_path` when one is given (such as /dev/full).
inline Outcome RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& scratch,
                          int err_fd = -1, const std::string& in_path = "/dev/null", std::string out_path = {}) {
  const bool own_out = out_path.empty();
  if (own_out) out_path = scratch + "/.stdout";
  const std::string err_path = scratch + "/.stderr";
  const pid_t child = ::fork();
  if (child == 0) {
    const int in = ::open(in_path.c_str(), O_RDONLY);
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = err_fd >= 0 ? err_fd : ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(127);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  Outcome outcome;
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return outcome;
  if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
  if (own_out) outcome.out = ReadText(out_path);
  if (err_fd < 0) outcome.err = ReadText(err_path);
  if (own_out) ::unlink(out_path.c_str());
  ::unlink(err_path.c_str());
  return outcome;
}

}  // namespace cli_test
