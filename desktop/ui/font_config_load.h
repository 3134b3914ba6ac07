// Loading the desktop's font configuration (fontconfig's files and caches: about 3 ms here, the
// largest single step before the first text is laid out) on a thread of its own, so that it runs
// while Qt starts and connects to the display instead of after it. Qt then finds it loaded.
#pragma once

#include <atomic>
#include <thread>

namespace ui {

class FontConfigLoad {
 public:
  // Starts the load, unless this process may run on one processor only, where the thread would
  // only take turns with the start it is meant to run beside.
  FontConfigLoad();
  // Returns once the configuration is loaded: a load not begun yet is done here.
  void Wait();

 private:
  std::atomic<bool> taken_{false};  // the load has been begun, by the thread or by Wait
  std::jthread loader_;             // joins on destruction, whatever the start did
};

}  // namespace ui
