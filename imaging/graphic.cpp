/*
 * Supplies the behaviour graphics share on top of the stream methods their classes implement.
 * Files, form data, in-memory bytes and comparison all go through ReadFromStream or WriteToStream,
 * so a class defines its format once. Changes are reported through NotifyChanged.
 */
#include "imaging/graphic.h"

#include <algorithm>
#include <typeinfo>

#include "imaging/file_save.h"
#include "imaging/stream.h"

namespace imaging {

void TGraphic::DefineProperties(TFiler& filer) {
  bool has_data = !IsEmpty();
  if (TPersistent* ancestor = filer.Ancestor()) {
    auto* graphic = dynamic_cast<TGraphic*>(ancestor);
    // With an ancestor, data is stored only when it differs, so an empty graphic is still written
    // if its ancestor has an image.
    has_data = graphic == nullptr || !Equals(*graphic);
  }
  filer.DefineBinaryProperty(
      "Data", [this](TStream& stream) { ReadData(stream); }, [this](TStream& stream) { WriteData(stream); },
      has_data);
}

void TGraphic::NotifyChanged(TPersistent&) {
  // Set before the handler runs, so the handler already sees Modified() as true.
  modified = true;
  if (on_change) on_change(*this);
}

bool TGraphic::Equals(TGraphic& other) {
  // Settles every case with an empty side, so only two non-empty graphics are encoded below.
  if (IsEmpty() || other.IsEmpty()) return IsEmpty() && other.IsEmpty();
  if (typeid(*this) != typeid(other)) return false;
  TMemoryStream mine;
  TMemoryStream theirs;
  WriteToStream(mine);
  other.WriteToStream(theirs);
  return std::ranges::equal(mine.Data(), theirs.Data());
}

gdi::HPALETTE TGraphic::Palette() { return {}; }

bool TGraphic::Transparent() const { return transparent; }

void TGraphic::ReadData(TStream& stream) { ReadFromStream(stream); }

void TGraphic::SetPalette(gdi::HPALETTE) {}

void TGraphic::SetTransparent(bool value) {
  if (value == transparent) return;
  transparent = value;
  NotifyChanged(*this);
}

void TGraphic::WriteData(TStream& stream) { WriteToStream(stream); }

void TGraphic::ReadFromFile(const std::string& path) {
  TFileStream file(path, TFileStream::Mode::OpenRead);
  ReadFromStream(file);
}

void TGraphic::WriteToFile(const std::string& path) {
  TMemoryStream encoded;
  WriteToStream(encoded);
  SaveToFile(path, encoded.Data());
}

std::vector<std::uint8_t> TGraphic::Encoded() {
  TMemoryStream encoded;
  WriteToStream(encoded);
  return encoded.Take();
}

bool TGraphic::WriteToNewFile(const std::string& path) {
  TMemoryStream encoded;
  // Encoding comes before the check for an existing name, so its failures are raised even when the
  // result would be false.
  WriteToStream(encoded);
  return SaveToNewFile(path, encoded.Data());
}

}  // namespace imaging
