// Work on outside data in a process of its own that can do nothing but compute and hand its
// result back: no new privileges, and a seccomp filter that ends it at any other system call. A
// fault in a decoder can then make it fail, never open, change or run anything.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cli {

// Confines the calling process for good: PR_SET_NO_NEW_PRIVS, then a filter that allows memory,
// reading from descriptors already open, writing, truncating and flushing `output` (and writing
// to the error stream), and ending; anything else (opening, creating, running a program, a
// network) kills the process. An errno value when the kernel refuses, else 0.
int Confine(int output);

// The bytes the work makes, or why it made none.
using ConfinedWork = std::function<std::optional<std::string>(std::vector<std::uint8_t>& out)>;

// Runs `work` in a child process confined by Confine, which hands `out` back through a pipe. The
// reason of a failure: the work's own, or the child's end (a forbidden call ends it with SIGSYS).
std::optional<std::string> RunConfined(const ConfinedWork& work, std::vector<std::uint8_t>& out);

namespace testing {
// Run in the child right after it is confined; set only by a test program linked with this
// library, never by the command line, so that a test can show what a forbidden call does.
extern void (*after_confinement)();
}  // namespace testing

}  // namespace cli
