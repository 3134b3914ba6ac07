#include "desktop/ui/font_config_load.h"

#include <fontconfig/fontconfig.h>
#include <pthread.h>
#include <sched.h>

#include <system_error>

namespace ui {

FontConfigLoad::FontConfigLoad() {
  cpu_set_t others;
  CPU_ZERO(&others);
  if (sched_getaffinity(0, sizeof others, &others) != 0 || CPU_COUNT(&others) <= 1) return;
  if (const int here = sched_getcpu(); here >= 0) CPU_CLR(here, &others);
  try {
    // A failed load is Qt's to meet: its own call of FcInit then fails the same way.
    loader_ = std::jthread([this] {
      if (!taken_.exchange(true)) FcInit();
    });
  } catch (const std::system_error&) {
    return;  // no thread to be had: Wait loads it
  }
  // A new thread tends to be queued behind the one that made it, on its processor, and to begin
  // only when that one blocks: after the start it was meant to run beside. Elsewhere it begins
  // at once. Where the others are busy it may still be late; Wait then does the load itself.
  pthread_setaffinity_np(loader_.native_handle(), sizeof others, &others);
}

void FontConfigLoad::Wait() {
  if (!taken_.exchange(true)) FcInit();
  if (loader_.joinable()) loader_.join();
}

}  // namespace ui
