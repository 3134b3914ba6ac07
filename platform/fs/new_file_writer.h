// New files written on threads of their own, so that a batch prepares its next outputs while the
// last ones go to the disk. Each file's bytes are written unnamed on a thread; its name is given
// in turn, when the batch finishes it, so the batch can settle each file (ask about a taken name,
// report a failure) before the next one has a name, or, for a name no other file of the batch
// has, on the thread at once and taken back if the batch drops it. Waits sleep.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs/safe_write.h"

namespace fs {

class NewFileWriter {
 public:
  // For a batch of `files`, with up to `jobs` at once (0: one a core; at most four threads write).
  // A small batch, a single job, or one where no thread can be started has each file written
  // whole when it is finished: a thread new to the processor can take longer to start running
  // than a few files take to write.
  explicit NewFileWriter(std::size_t files, std::size_t jobs = 0);
  // Finishes the writes begun, in order (their results unseen), then stops the threads.
  ~NewFileWriter();
  NewFileWriter(const NewFileWriter&) = delete;
  NewFileWriter& operator=(const NewFileWriter&) = delete;

  // Begins writing `data` as the new file `path`. With `named_ahead` (for a name that nothing
  // else in the batch reads or writes) the thread gives it its name too, without waiting for its
  // turn; the result is still taken in turn. (A linked name costs the folder's lock in turn; named
  // on the threads, the names of a batch are taken side by side.)
  void Start(std::string path, std::vector<std::uint8_t> data, bool named_ahead = false);
  // Gives the oldest write begun and not finished its name and returns what WriteNewFileSafely
  // would give: 0, EEXIST (nothing changed) or an errno value. `data`, when given, takes its bytes.
  int Finish(std::vector<std::uint8_t>* data = nullptr);
  // Drops the writes begun after the oldest `keep` unfinished ones, leaving nothing of them: a
  // name given ahead is taken back while it still names the file written.
  void AbandonAfter(std::size_t keep);
  // Writes begun and not finished.
  std::size_t Unfinished() const { return files_.size(); }
  // Whether writes go on threads of their own (else each is done whole in Finish).
  bool Behind() const { return !threads_.empty(); }
  std::size_t Threads() const { return threads_.size(); }

 private:
  struct Job {
    Job(std::string path, std::vector<std::uint8_t> data, bool ahead)
        : file(std::move(path), std::move(data)), named_ahead(ahead) {}
    NewFile file;
    const bool named_ahead;
    bool prepared = false;  // and named, when named ahead
    int result = 0;         // of a file named ahead
  };
  void Work();
  // Waits until `job`, taken from files_, is written, writing the waiting files meanwhile.
  void Await(Job& job);
  static void Write(Job& job);

  std::deque<std::unique_ptr<Job>> files_;  // begun, in order; only the batch's thread changes it
  std::mutex lock_;
  std::condition_variable work_;      // a file to prepare, or stop
  std::condition_variable prepared_;  // a claimed file is prepared
  std::deque<Job*> waiting_;          // begun, not claimed, in order
  bool stop_ = false;
  std::vector<std::thread> threads_;  // last, so that they start after what they use
};

}  // namespace fs
