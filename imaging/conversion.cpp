#include "imaging/conversion.h"

#include "imaging/stream.h"
#include "platform/extract/extract.h"

namespace imaging {

void DrawIcoFileOnTemplate(TCanvas& canvas, const std::string& path) {
  IcoFileRead(path).DrawOnTemplate(canvas);
}

IcoFileRead::IcoFileRead(const std::string& path) {
  try {
    // Drawing needs the directory and one entry: only those are read, where they lie.
    TFileStream file(path, TFileStream::Mode::OpenRead);
    icon_.ReadHandleFromStream(file);
  } catch (...) {
    failure_ = std::current_exception();
  }
}

void IcoFileRead::DrawOnTemplate(TCanvas& canvas) {
  canvas.Brush().SetStyle(bsSolid);
  canvas.FillArea(canvas.ClipBounds());
  if (failure_) std::rethrow_exception(failure_);
  canvas.DrawGraphic(0, 0, &icon_);
}

bool AdoptFirstIcon(const std::string& path, TIcon& icon) {
  return AdoptFirstIcon(extract::Source(path), icon);  // one open of the file for the count and the icon
}

bool AdoptFirstIcon(const extract::Source& source, TIcon& icon) {
  if (source.Count() == 0) return false;
  // A count without an icon to go with it is a file the extractor cannot use after all.
  const gdi::HICON handle = source.Extract(0);
  if (handle == gdi::HICON{}) return false;
  icon.AdoptHandle(handle);
  return true;
}

}  // namespace imaging
