// The files of a batch opened and parsed on other threads ahead of the one that uses them, so
// that reading and scaling the next pictures overlaps what is done with this one (writing its
// output).
#pragma once

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/extract/extract.h"
#include "platform/fs/ahead.h"

namespace extract {

class SourcesAhead {
 public:
  // Past two threads reading ahead, the batch's own thread is the slower one, and more only
  // contend with it and with the writers.
  static constexpr std::size_t kMostThreads = 2;

  // `paths` in the order they will be taken, opened by `threads` at once (at most kMostThreads);
  // those in `when_taken`
  // (a file the batch itself may write before its turn) are opened only when taken.
  explicit SourcesAhead(std::vector<std::string> paths, std::size_t threads = 1,
                        std::set<std::string> when_taken = {});

  // The Source of `path`: the one made ahead when `path` is the batch's next and still names that
  // file unchanged, else one opened now. Either way it is what opening the path now would give.
  std::unique_ptr<Source> Take(const std::string& path);

 private:
  fs::Ahead<std::unique_ptr<Source>> ahead_;
};

}  // namespace extract
