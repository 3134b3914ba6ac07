// New files written on a thread of their own, one at a time, so that a batch prepares its next
// output while the last one goes to the disk. Each write is WriteNewFileSafely's, and its result
// is taken in turn, so the batch can settle each file (ask about a taken name, report a failure)
// before it shows the next.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace fs {

class NewFileWriter {
 public:
  // For a batch of `files`. A small batch, or one where no thread can be started, has each write
  // done at once in Start: a thread new to the processor can take longer to start running than
  // a few files take to write.
  explicit NewFileWriter(std::size_t files);
  // Waits for a write under way (its result unseen), then stops the thread.
  ~NewFileWriter();
  NewFileWriter(const NewFileWriter&) = delete;
  NewFileWriter& operator=(const NewFileWriter&) = delete;

  // Begins writing `data` as the new file `path`. The write begun before must have been finished.
  void Start(std::string path, std::vector<std::uint8_t> data);
  // Waits for the write begun last and gives what WriteNewFileSafely gave: 0, EEXIST (nothing
  // changed) or an errno value.
  int Finish();
  // Whether writes go on the writer's own thread (else each is done in Start).
  bool Behind() const { return thread_.joinable(); }

 private:
  enum State : std::uint32_t { kIdle, kQueued, kDone, kStop };
  void Work();

  std::string path_;
  std::vector<std::uint8_t> data_;
  int result_ = 0;
  std::atomic<std::uint32_t> state_{kIdle};
  std::thread thread_;  // last, so that it starts after what it uses
};

}  // namespace fs
