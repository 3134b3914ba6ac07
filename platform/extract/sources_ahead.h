// The files of a batch opened and parsed on another thread ahead of the one that uses them, so
// that reading and scaling the next pictures overlaps what is done with this one (writing its
// output). One thread: reading and scaling a picture takes about as long as writing an icon, so a
// second would mostly wait, and on a machine of two cores it would take the writer's time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/extract/extract.h"
#include "platform/fs/ahead.h"

namespace extract {

class SourcesAhead {
 public:
  // `paths` in the order they will be taken.
  explicit SourcesAhead(std::vector<std::string> paths);

  // The Source of `path`: the one made ahead when `path` is the batch's next and still names that
  // file unchanged, else one opened now. Either way it is what opening the path now would give.
  std::unique_ptr<Source> Take(const std::string& path);

 private:
  fs::Ahead<std::unique_ptr<Source>> ahead_;
};

}  // namespace extract
