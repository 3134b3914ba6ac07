#include <gtest/gtest.h>
#include <sched.h>

#include <filesystem>
#include <iterator>

#include "desktop/ui/font_config_load.h"

namespace {

std::ptrdiff_t ThreadCount() {
  return std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator());
}

// Restricts the calling thread to one processor for its lifetime, then gives back what it had.
class OneProcessor {
 public:
  OneProcessor() {
    sched_getaffinity(0, sizeof before_, &before_);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &before_)) {
        CPU_SET(cpu, &one);
        break;
      }
    }
    applied_ = sched_setaffinity(0, sizeof one, &one) == 0;
  }
  ~OneProcessor() { sched_setaffinity(0, sizeof before_, &before_); }
  bool Applied() const { return applied_; }

 private:
  cpu_set_t before_;
  bool applied_ = false;
};

TEST(FontConfigLoadTest, OnOneProcessorNoThreadIsStartedAndWaitStillReturns) {
  const OneProcessor one;
  ASSERT_TRUE(one.Applied());
  const std::ptrdiff_t threads = ThreadCount();
  ui::FontConfigLoad load;
  // At most as many: a thread of an earlier test may still be ending.
  EXPECT_LE(ThreadCount(), threads) << "a thread that can only take turns with its maker";
  load.Wait();
  load.Wait();  // a second wait finds it done
}

}  // namespace
