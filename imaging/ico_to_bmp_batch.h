// ICO to BMP over a batch of files, as fast as the disk allows: while the files before are
// written on other threads, the next files are read and drawn on copies of the template. A file
// is shown on the template, and its bitmap given its name, only once the one before it is
// settled, so that a window shows and asks what it would converting file by file, and writes the
// same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "imaging/bitmap.h"
#include "imaging/conversion.h"
#include "imaging/image.h"
#include "platform/fs/new_file_writer.h"

namespace imaging {

class IcoToBmpBatch {
 public:
  // Where the batch's file `index`, at `path`, has its bitmap written.
  using TargetOf = std::function<std::string(const std::string& path, std::size_t index)>;

  // `shown`: the image holding the template a window shows; `files`: how many the batch converts;
  // `jobs`: how many may run at once (0: one a core). One file is drawn ahead, one written behind.
  IcoToBmpBatch(TImage& shown, std::size_t files, std::size_t jobs = 0);
  // The same knowing the batch's files in their order and their targets, so that several files
  // are drawn ahead and written, unnamed, on the writer's threads. A file read out of that order
  // is read in its turn.
  IcoToBmpBatch(TImage& shown, std::vector<std::string> paths, TargetOf target_of, std::size_t jobs = 0);
  // Files drawn ahead and not shown leave nothing behind.
  ~IcoToBmpBatch();
  IcoToBmpBatch(const IcoToBmpBatch&) = delete;
  IcoToBmpBatch& operator=(const IcoToBmpBatch&) = delete;

  // Reads the .ico file at `path` and draws it on a copy of the template. Nothing is shown and
  // nothing raised yet: that waits for the file's turn (Show).
  void Read(const std::string& path);
  // The target of the write begun last, until it is settled.
  const std::optional<std::string>& Writing() const { return writing_; }
  // Waits for that write and gives what fs::WriteNewFileSafely gave: 0, EEXIST (nothing changed)
  // or an errno value.
  int Settle();
  // The file read last, in its turn: shown on the template as DrawIcoFileOnTemplate draws it
  // (`on_read` included), raising what that raises; then its bitmap is begun writing to `target`
  // as a new file. With `again` (after a question, which lets time pass) the file is read again
  // first, and so is a file whose reading ahead failed; files drawn ahead are drawn again later.
  void Show(bool again, const std::string& target, const std::function<void(TIcon&)>& on_read);

 private:
  // A file drawn ahead; its bitmap is begun writing, unnamed, when it was drawn.
  struct Ahead {
    std::string path;
    std::string target;
    std::optional<IcoFileRead> read;
    TBitmap* copy = nullptr;  // where it was drawn; none when that failed
  };
  void MakeCopies(std::size_t count);
  void DrawAhead();
  void DropAhead();

  TImage& shown_;
  std::vector<std::unique_ptr<TBitmap>>
      copies_;  // drawn in turn: the one shown last is never the one drawn next
  int next_ = 0;
  // One file ahead, when the batch's files are not known.
  std::string path_;
  std::optional<IcoFileRead> read_;
  bool drawn_ = false;  // on copies_[next_], and encoded
  std::vector<std::uint8_t> encoded_;
  // Several ahead, when they are.
  std::vector<std::string> paths_;
  TargetOf target_of_;
  std::size_t depth_ = 0;  // 0: one ahead
  std::size_t shown_count_ = 0;
  std::size_t cursor_ = 0;  // the next of paths_ to draw
  std::deque<Ahead> ahead_;
  std::optional<std::string> writing_;
  fs::NewFileWriter writer_;  // last: it finishes a write under way before the rest goes
};

}  // namespace imaging
