#include "imaging/conversion.h"

#include "imaging/exception.h"
#include "imaging/icon_reader.h"
#include "imaging/stream.h"
#include "platform/extract/extract.h"

namespace imaging {

namespace {

// Clears the template, reads the icon through `read` and draws it at the top-left corner.
void DrawOnTemplate(TCanvas& canvas, const std::function<void(TIcon&)>& read) {
  canvas.Brush().SetStyle(bsSolid);
  canvas.FillArea(canvas.ClipBounds());
  TIcon icon;
  read(icon);
  canvas.DrawGraphic(0, 0, &icon);
}

// The device's colour count, asked on this thread for the reading one; without it, nothing is read
// ahead and each file meets the failure in its turn.
std::optional<std::int32_t> ScreenColorsIfAny() {
  try {
    return ScreenColors();
  } catch (const Exception&) {
    return std::nullopt;
  }
}

}  // namespace

void DrawIcoFileOnTemplate(TCanvas& canvas, const std::string& path, const std::function<void(TIcon&)>& on_read) {
  DrawOnTemplate(canvas, [&](TIcon& icon) {
    // Drawing needs the directory and one entry: only those are read, where they lie.
    TFileStream file(path, TFileStream::Mode::OpenRead);
    icon.ReadHandleFromStream(file, on_read);
  });
}

IcoFilesAhead::IcoFilesAhead(std::vector<std::string> paths) : IcoFilesAhead(std::move(paths), ScreenColorsIfAny()) {}

IcoFilesAhead::IcoFilesAhead(std::vector<std::string> paths, std::optional<std::int32_t> screen)
    : ahead_(screen ? std::move(paths) : std::vector<std::string>{},
             [screen = screen.value_or(0)](const std::string& path) -> std::optional<Read> {
               const std::optional<fs::FileStamp> stamp = fs::StampAt(path);
               if (!stamp) return std::nullopt;
               TFileStream file(path, TFileStream::Mode::OpenRead);
               return Read{*stamp, TIcon::PrepareFromStream(file, screen)};
             }) {}

std::optional<IcoFilesAhead::Read> IcoFilesAhead::Take(const std::string& path) {
  std::optional<Read> read = ahead_.Take(path);
  if (read && fs::StampAt(path) == read->stamp) return read;
  return std::nullopt;
}

void DrawIcoFileOnTemplate(TCanvas& canvas, const std::string& path, IcoFilesAhead& ahead,
                           const std::function<void(TIcon&)>& on_read) {
  DrawOnTemplate(canvas, [&](TIcon& icon) {
    if (const std::optional<IcoFilesAhead::Read> read = ahead.Take(path)) {
      icon.ReadHandleFromPrepared(read->prepared, on_read);
    } else {
      TFileStream file(path, TFileStream::Mode::OpenRead);
      icon.ReadHandleFromStream(file, on_read);
    }
  });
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
