// Work on outside data in a process of its own that can do nothing but compute and hand its
// result back: no new privileges, and a seccomp filter that ends it at any other system call. A
// fault in a decoder can then make it fail, never open, change or run anything.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/fs/descriptor.h"

namespace cli {

// Confines the calling process for good: PR_SET_NO_NEW_PRIVS, then a filter that allows memory,
// reading from descriptors already open, writing, truncating and flushing `output` (and writing
// to the error stream), and ending; anything else (opening, creating, running a program, a
// network) kills the process. An errno value when the kernel refuses, else 0.
int Confine(int output);

// A confined process started ahead of its input, so that making it (the fork, the filter) overlaps
// the caller's reading of that input: it confines itself at once, then waits for the bytes Run
// hands it, makes its result with `work` and hands that back through a pipe. It sees only what was
// open when it was made and the input it is given. A process never run is ended unused.
class ConfinedProcess {
 public:
  // The bytes the work makes of its input, or why it made none.
  using Work = std::function<std::optional<std::string>(std::span<const std::uint8_t> input,
                                                        std::vector<std::uint8_t>& out)>;

  explicit ConfinedProcess(const Work& work);
  ~ConfinedProcess();
  ConfinedProcess(const ConfinedProcess&) = delete;
  ConfinedProcess& operator=(const ConfinedProcess&) = delete;

  // Once: the reason of a failure, the work's own or the child's end (a forbidden call ends it
  // with SIGSYS), or nothing with `out` set. A child that answered is reaped when this object
  // goes, so that the caller may use the answer while the child's memory is let go.
  std::optional<std::string> Run(std::span<const std::uint8_t> input, std::vector<std::uint8_t>& out);

 private:
  pid_t child_ = -1;
  fs::Descriptor input_;                  // the parent's end of the socket the input goes through
  fs::Descriptor result_;                 // the read end of the result's pipe
  std::optional<std::string> unstarted_;  // why no process could be made
};

namespace testing {
// Run in the child right after it is confined; set only by a test program linked with this
// library, never by the command line, so that a test can show what a forbidden call does.
extern void (*after_confinement)();
}  // namespace testing

}  // namespace cli
