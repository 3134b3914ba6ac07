// The fault seam of the safe writer: tests make its system calls fail without root or a full disk.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace fs::testing {

// The steps of a safe write. A new name: CreateUnnamed, Write, Link, Close (the file has no name
// until Link). An existing file: CreateUnnamed, Write, Fsync, Link (to a hidden temporary name),
// Close, Rename. Where unnamed files cannot be made or linked: Create, Write, Fsync (only for an
// existing file), Close, Rename.
enum class Step { Create, CreateUnnamed, Write, Fsync, Close, Rename, Link };

// While alive, `step` of every safe write fails with `err`. A Write fault first lets
// `after_bytes` bytes through, like a disk that fills up part way. One fault per step.
class Fault {
 public:
  Fault(Step step, int err, std::size_t after_bytes = 0);
  ~Fault();
  Fault(const Fault&) = delete;
  Fault& operator=(const Fault&) = delete;

 private:
  Step step_;
};

// While alive, `watch` runs before each step with the temporary file's path (for an unnamed file
// its /proc/self/fd path, before it is made its folder), so that a test can look at the files part
// way through.
class Watch {
 public:
  explicit Watch(std::function<void(Step, const std::string& temporary)> watch);
  ~Watch();
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;
};

}  // namespace fs::testing
