// The per-file work of the two batch conversions, shared by the windows and the command line so
// that both write the same bytes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "imaging/canvas.h"
#include "imaging/icon.h"
#include "platform/extract/extract.h"
#include "platform/fs/ahead.h"
#include "platform/fs/stamp.h"

namespace imaging {

// ICO to BMP: clears the conversion template's canvas with its brush (solid; never set, so white),
// reads from the .ico file at `path` its header, directory and chosen entry, and draws the icon at
// the top-left corner. `on_read` sees the icon once its header is read, before its entry is
// decoded and drawn. Fails as the icon reader does.
void DrawIcoFileOnTemplate(TCanvas& canvas, const std::string& path,
                           const std::function<void(TIcon&)>& on_read = {});

// ICO to BMP's batch: its .ico files read, up to their chosen entry, on another thread ahead of
// their turn, so that reading the next ones overlaps drawing and writing this one.
class IcoFilesAhead {
 public:
  // `paths` in the order they will be drawn.
  explicit IcoFilesAhead(std::vector<std::string> paths);

 private:
  friend void DrawIcoFileOnTemplate(TCanvas&, const std::string&, IcoFilesAhead&, const std::function<void(TIcon&)>&);
  // With the screen's colour count; without one nothing is read ahead.
  IcoFilesAhead(std::vector<std::string> paths, std::optional<std::int32_t> screen);
  struct Read {
    fs::FileStamp stamp;  // taken before the file was opened
    TIcon::Prepared prepared;
  };
  // What was read of `path` when it is the batch's next and is unchanged since; else nothing.
  std::optional<Read> Take(const std::string& path);

  fs::Ahead<Read> ahead_;
};

// The same, the file read ahead by `ahead` where it could be, else in its turn: the same drawing
// and the same failures.
void DrawIcoFileOnTemplate(TCanvas& canvas, const std::string& path, IcoFilesAhead& ahead,
                           const std::function<void(TIcon&)>& on_read = {});

// BMP to ICO: the first icon the extractor gives for `path`, adopted by `icon`; false, with `icon`
// unchanged, when the file yields none.
bool AdoptFirstIcon(const std::string& path, TIcon& icon);
// The same from a file already open (a batch's, opened ahead: extract::SourcesAhead).
bool AdoptFirstIcon(const extract::Source& source, TIcon& icon);

}  // namespace imaging
