// Work on the files of a batch done on other threads, ahead of the thread that takes the
// results in the batch's order, so that reading the next files overlaps what is done with this
// one (writing its output). The consumer checks that a result still holds (the file may have changed
// since) and otherwise does the work itself, so a batch gives what doing it in turn would give.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace fs {

template <class T>
class Ahead {
 public:
  // `make` runs on the other thread; where it gives nothing or throws, the consumer does the work
  // itself and meets the failure where it can report it. At most `ahead` results wait to be taken.
  // A batch of one file is left to the consumer: a thread would only add its start. Where no thread
  // can be started, the consumer does all the work, as without a batch. `threads` work at once, each
  // on its own file; at least `ahead` results, and two for each thread, may wait.
  using Make = std::function<std::optional<T>(const std::string&)>;
  Ahead(std::vector<std::string> paths, Make make, std::size_t ahead = 4, std::size_t threads = 1)
      : paths_(std::move(paths)),
        slots_(paths_.size()),
        make_(std::move(make)),
        ahead_(std::max(ahead, 2 * threads)) {
    if (paths_.size() < 2) return;
    try {
      for (std::size_t i = 0; i < threads; ++i)
        threads_.emplace_back([this](std::stop_token stop) { Work(stop); });
    } catch (const std::system_error&) {
    }
  }
  // Stops the threads after the files they are on.
  ~Ahead() = default;
  Ahead(const Ahead&) = delete;
  Ahead& operator=(const Ahead&) = delete;

  // What was made for `path` when it is the batch's next; nothing when it is not (a path out of
  // turn or past the end), when the thread has not reached it or when it made nothing.
  std::optional<T> Take(const std::string& path) {
    std::unique_lock lock(lock_);
    if (next_take_ >= paths_.size() || paths_[next_take_] != path) return std::nullopt;
    const std::size_t i = next_take_++;
    room_.notify_one();
    if (i >= next_claim_) {
      next_claim_ = i + 1;  // not reached: the consumer's own
      return std::nullopt;
    }
    ready_.wait(lock, [&] { return slots_[i].done; });
    return std::move(slots_[i].made);
  }

 private:
  struct Slot {
    std::optional<T> made;
    bool done = false;
  };

  void Work(std::stop_token stop) {
    std::unique_lock lock(lock_);
    for (;;) {
      const bool claimable = room_.wait(lock, stop, [&] {
        return next_claim_ < paths_.size() && next_claim_ < next_take_ + ahead_;
      });
      if (!claimable || stop.stop_requested()) return;
      const std::size_t i = next_claim_++;
      lock.unlock();
      std::optional<T> made;
      try {
        made = make_(paths_[i]);
      } catch (...) {
        made.reset();
      }
      lock.lock();
      slots_[i].made = std::move(made);
      slots_[i].done = true;
      ready_.notify_all();
    }
  }

  const std::vector<std::string> paths_;
  std::vector<Slot> slots_;
  const Make make_;
  const std::size_t ahead_;
  std::mutex lock_;
  std::condition_variable_any room_;   // a file may be claimed
  std::condition_variable_any ready_;  // a claimed file is done
  std::size_t next_claim_ = 0;
  std::size_t next_take_ = 0;
  std::vector<std::jthread> threads_;  // last, so that they stop before what they use goes
};

}  // namespace fs
