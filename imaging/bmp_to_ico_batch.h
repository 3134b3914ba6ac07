// BMP to ICO over a batch of files: while the icons before are written on other threads, the
// next pictures are read and scaled on threads of their own and made into icons. An icon is
// shown, and its file given its name, only once the file before it is settled, so that a window
// shows and asks what it would converting file by file, and writes the same bytes.
#pragma once

#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "imaging/batch_outcome.h"
#include "imaging/icon.h"
#include "imaging/image.h"
#include "platform/fs/new_file_writer.h"

namespace extract {
class SourcesAhead;
}

namespace imaging {

class BmpToIcoBatch {
 public:
  using TargetOf = BatchTargetOf;
  using Outcome = BatchOutcome;

  // `shown`: the image a window shows each icon in; `paths`: the batch's files in their order,
  // each written where `target_of` says; `jobs`: how many may run at once (0: one a core).
  BmpToIcoBatch(TImage& shown, std::vector<std::string> paths, TargetOf target_of, std::size_t jobs = 0);
  // Icons made ahead and not shown leave nothing behind.
  ~BmpToIcoBatch();
  BmpToIcoBatch(const BmpToIcoBatch&) = delete;
  BmpToIcoBatch& operator=(const BmpToIcoBatch&) = delete;

  // The next file, in its turn: its first icon (AdoptFirstIcon) shown and written as a new file,
  // while the files after it are made ahead. After kNameTaken (an answer lets time pass) the
  // files after it are read again, and so is a file that yielded nothing ahead of its turn. A run
  // may go on past any outcome, or stop at one. Only while not Done.
  Outcome Next();
  bool Done() const { return settled_ == paths_.size(); }
  // Says that the last outcome's taken name was settled without a question (a "replace all" or
  // "skip all" given before, or a command line's rule): no time passed, so the files made ahead
  // stay, unless settling it may have changed one of them (a name another file of the batch has).
  void Unasked() {
    if (settled_ != 0 && !own_name_.empty() && own_name_[settled_ - 1]) again_ = false;
  }

 private:
  struct Made {
    std::size_t index = 0;
    std::unique_ptr<TIcon> icon;  // none: the file yields none, or making it failed
    formats::Refusal refusal;
    std::exception_ptr failure;
    bool ahead = false;  // made while a file before it was not settled
  };
  // Makes the file `index` into an icon and begins writing it.
  void Make(std::size_t index, bool ahead);
  void MakeAhead();
  void DropAhead();

  TImage& shown_;
  std::vector<std::string> paths_;
  std::vector<std::string> targets_;  // of each of paths_
  std::vector<bool> own_name_;        // named as soon as written (fs::NamesOfTheirOwn)
  std::size_t settled_ = 0;  // the files whose outcome was given
  bool again_ = false;       // the last outcome let time pass
  std::size_t depth_ = 0;    // how many made ahead: 0 when written in turn
  std::deque<Made> ahead_;   // made, in order; a write begun for each icon
  std::unique_ptr<extract::SourcesAhead> sources_;
  fs::NewFileWriter writer_;  // last: it finishes a write under way before the rest goes
};

}  // namespace imaging
