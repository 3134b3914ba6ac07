#include "platform/fs/fault_seam.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <utility>

#include "platform/fs/testing.h"

namespace fs {
namespace {

using testing::Step;

// An `err` of 0 means no fault; `after_bytes` matters to WriteAll alone.
struct FaultPlan {
  int err = 0;
  std::size_t after_bytes = 0;
};

// Test state only; a lock keeps a test's writer thread and its own thread from racing on it.
struct Seam {
  std::mutex lock;
  // Indexed by the value of Step, so it must have a place for each of them.
  std::array<FaultPlan, 7> faults{};
  std::function<void(Step, const std::string&)> watch;
};

Seam& TheSeam() {
  static Seam seam;
  return seam;
}

// Runs the watch and returns the step's planned fault.
FaultPlan Enter(Step step, const std::string& temporary) {
  Seam& seam = TheSeam();
  // Copied under the lock but called after it is released: a watch that makes or drops a Fault
  // takes the same lock and would deadlock.
  std::function<void(Step, const std::string&)> watch;
  FaultPlan plan;
  {
    std::lock_guard guard(seam.lock);
    watch = seam.watch;
    plan = seam.faults[static_cast<std::size_t>(step)];
  }
  if (watch) watch(step, temporary);
  return plan;
}

}  // namespace

namespace testing {

Fault::Fault(Step step, int err, std::size_t after_bytes) : step_(step) {
  std::lock_guard guard(TheSeam().lock);
  TheSeam().faults[static_cast<std::size_t>(step)] = {err, after_bytes};
}

// Clears the step's plan rather than restoring an earlier one, so two Faults on one step do not
// nest.
Fault::~Fault() {
  std::lock_guard guard(TheSeam().lock);
  TheSeam().faults[static_cast<std::size_t>(step_)] = {};
}

Watch::Watch(std::function<void(Step, const std::string&)> watch) {
  std::lock_guard guard(TheSeam().lock);
  TheSeam().watch = std::move(watch);
}

Watch::~Watch() {
  std::lock_guard guard(TheSeam().lock);
  TheSeam().watch = nullptr;
}

}  // namespace testing

namespace seam {

int CreateNew(const std::string& path, int& fd) {
  fd = -1;
  if (const FaultPlan plan = Enter(Step::Create, path); plan.err != 0) return plan.err;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd < 0 ? errno : 0;
}

int CreateUnnamed(const std::string& folder, int& fd) {
  fd = -1;
  if (const FaultPlan plan = Enter(Step::CreateUnnamed, folder); plan.err != 0) return plan.err;
  do {
    // O_TMPFILE makes a file without a name in `folder`; O_EXCL is left out because it would
    // forbid giving it one through Link.
    fd = ::open(folder.c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd < 0 ? errno : 0;
}

int WriteAll(int fd, const std::string& path, std::span<const std::uint8_t> data) {
  const FaultPlan plan = Enter(Step::Write, path);
  std::size_t limit = data.size();
  // With 10 bytes and a fault after 4, four are really written and then the error is returned. A
  // fault at or past the end never shows.
  if (plan.err != 0) limit = std::min(limit, plan.after_bytes);
  std::size_t done = 0;
  while (done < limit) {
    const ssize_t put = ::write(fd, data.data() + done, limit - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    if (put == 0) return EIO;
    done += static_cast<std::size_t>(put);
  }
  return done < data.size() ? plan.err : 0;
}

int Fsync(int fd, const std::string& path) {
  if (const FaultPlan plan = Enter(Step::Fsync, path); plan.err != 0) return plan.err;
  return ::fsync(fd) == 0 ? 0 : errno;
}

int Close(int fd, const std::string& path) {
  // A planned fault still closes the descriptor, so the caller treats it as gone either way.
  const FaultPlan plan = Enter(Step::Close, path);
  // Linux releases the descriptor even when close reports an error, so it is never retried.
  const int result = ::close(fd) == 0 ? 0 : errno;
  return plan.err != 0 ? plan.err : result;
}

int Rename(const std::string& from, const std::string& to) {
  if (const FaultPlan plan = Enter(Step::Rename, from); plan.err != 0) return plan.err;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

int Link(int fd, const std::string& to) {
  const std::string from = DescriptorPath(fd);
  if (const FaultPlan plan = Enter(Step::Link, from); plan.err != 0) return plan.err;
  // The descriptor itself, where the kernel lets this user link it (Linux 6.10 on, or with
  // CAP_DAC_READ_SEARCH): the walk through /proc costs a new process a fifth of a small file's write.
  // Refused, it says ENOENT; once the walk then links it, the kernel is not asked again.
  static std::atomic<bool> refused{false};
  const bool tried = !refused.load(std::memory_order_relaxed);
  if (tried) {
    if (::linkat(fd, "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH) == 0) return 0;
    if (errno != ENOENT) return errno;
  }
  if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) != 0) return errno;
  if (tried) refused.store(true, std::memory_order_relaxed);
  return 0;
}

}  // namespace seam
}  // namespace fs
