// The per-file work of the two batch conversions, shared by the windows and the command line so
// that both write the same bytes.
#pragma once

#include <exception>
#include <string>

#include "imaging/canvas.h"
#include "imaging/icon.h"
#include "platform/extract/extract.h"

namespace imaging {

// ICO to BMP: clears the conversion template's canvas with its brush (solid; never set, so white),
// reads from the .ico file at `path` its header, directory and chosen entry, and draws the icon at
// the top-left corner. Fails as the icon reader does.
void DrawIcoFileOnTemplate(TCanvas& canvas, const std::string& path);

// ICO to BMP in two steps, so that a batch reads the next file while the last one is written:
// the .ico file at `path` read as DrawIcoFileOnTemplate reads it, with what it met kept for the
// file's turn (the icon decoded, or the failure raised).
class IcoFileRead {
 public:
  explicit IcoFileRead(const std::string& path);
  // What DrawIcoFileOnTemplate does with the file: clears the canvas, then raises the read's
  // failure or draws the icon.
  void DrawOnTemplate(TCanvas& canvas);
  bool Failed() const { return failure_ != nullptr; }

 private:
  TIcon icon_;
  std::exception_ptr failure_;
};

// BMP to ICO: the first icon the extractor gives for `path`, adopted by `icon`; false, with `icon`
// unchanged, when the file yields none.
bool AdoptFirstIcon(const std::string& path, TIcon& icon);
// The same from a file already open (a batch's, opened ahead: extract::SourcesAhead).
bool AdoptFirstIcon(const extract::Source& source, TIcon& icon);

}  // namespace imaging
