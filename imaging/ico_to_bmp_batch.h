// ICO to BMP over a batch of files, as fast as the disk allows: while the files before are
// written on other threads, the next files are read and drawn on copies of the template. A file
// is shown on the template, and its bitmap given its name, only once the one before it is
// settled, so that a window shows and asks what it would converting file by file, and writes the
// same bytes.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "imaging/batch_outcome.h"
#include "imaging/bitmap.h"
#include "imaging/conversion.h"
#include "imaging/image.h"
#include "platform/fs/new_file_writer.h"

namespace imaging {

class IcoToBmpBatch {
 public:
  using TargetOf = BatchTargetOf;

  // Between two files: none drawn that is not shown yet, or the next one drawn (on a copy of the
  // template, its bitmap begun writing unnamed when there are threads for it). A shown file's
  // write is under way (kWriting) only inside Next.
  enum class State { kIdle, kDrawnAhead, kWriting };

  using Outcome = BatchOutcome;

  // `shown`: the image holding the template a window shows; `paths`: the batch's files in their
  // order, each written where `target_of` says; `jobs`: how many may run at once (0: one a core).
  IcoToBmpBatch(TImage& shown, std::vector<std::string> paths, TargetOf target_of, std::size_t jobs = 0);
  // Files drawn ahead and not shown leave nothing behind.
  ~IcoToBmpBatch();
  IcoToBmpBatch(const IcoToBmpBatch&) = delete;
  IcoToBmpBatch& operator=(const IcoToBmpBatch&) = delete;

  // The next file, in its turn: shown on the template as DrawIcoFileOnTemplate draws it, its
  // bitmap written as a new file, while the file after it is drawn ahead. After kNameTaken (an
  // answer lets time pass) the next file is read again, and so is a file whose reading ahead
  // failed. A run may go on past any outcome, or stop at one. Only while not Done.
  Outcome Next();
  bool Done() const { return settled_ == paths_.size(); }
  // Says that the last outcome's taken name was settled without a question (a "replace all" or
  // "skip all" given before, or a command line's rule): no time passed, so the files made ahead
  // stay, unless settling it may have changed one of them (a name another file of the batch has).
  void Unasked() {
    if (settled_ != 0 && !own_name_.empty() && own_name_[settled_ - 1]) again_ = false;
  }
  State Current() const { return state_; }

 private:
  // A file drawn ahead; its bitmap is begun writing, unnamed, when it was drawn.
  struct Ahead {
    std::string path;
    std::optional<IcoFileRead> read;
    TBitmap* copy = nullptr;  // where it was drawn; none when that failed
  };
  void MakeCopies(std::size_t count);
  // Reads, and where it can draws, the file `index` ahead of its turn.
  void Read(std::size_t index);
  void DrawAhead();
  void DropAhead();
  // Shows the file `index` and begins its write; raises what its reading raises.
  void Show(std::size_t index, bool again);

  TImage& shown_;
  std::vector<std::string> paths_;
  std::vector<std::string> targets_;  // of each of paths_
  std::vector<bool> own_name_;        // named as soon as written (fs::NamesOfTheirOwn)
  State state_ = State::kIdle;
  std::size_t settled_ = 0;  // the files whose outcome was given
  bool again_ = false;       // the last outcome let time pass
  std::vector<std::unique_ptr<TBitmap>>
      copies_;  // drawn in turn: the one shown last is never the one drawn next
  int next_ = 0;
  // A file read in its turn (no copies, or out of what was drawn ahead).
  std::optional<IcoFileRead> read_;
  std::size_t read_index_ = 0;  // whose read_ is
  std::size_t depth_ = 0;       // how many ahead: 0 when written in turn
  std::size_t cursor_ = 0;      // the next of paths_ to draw
  std::deque<Ahead> ahead_;
  fs::NewFileWriter writer_;  // last: it finishes a write under way before the rest goes
};

}  // namespace imaging
