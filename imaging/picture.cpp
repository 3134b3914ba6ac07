/*
 * Keeps one graphic and passes its change notices on to the picture's handler. Copying, switching
 * class and loading form data each finish building a new graphic before handing it to Hold, which
 * swaps it in and reports the change, so a failure during building leaves the old graphic held.
 */
#include "imaging/picture.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/exception.h"
#include "imaging/stream.h"

namespace imaging {

void TPicture::CopyFrom(const TPersistent* source) {
  if (source == nullptr) {
    AssignGraphic(nullptr);
  } else if (const auto* picture = dynamic_cast<const TPicture*>(source)) {
    AssignGraphic(picture->graphic.get());
  } else if (const auto* graphic_source = dynamic_cast<const TGraphic*>(source)) {
    AssignGraphic(graphic_source);
  } else {
    TPersistent::CopyFrom(source);
  }
}

void TPicture::AssignGraphic(const TGraphic* source) {
  std::unique_ptr<TGraphic> fresh;
  if (source != nullptr) {
    // `source` may be the graphic held now, so its copy must be complete before Hold destroys the
    // old one.
    fresh = source->Create();
    fresh->CopyFrom(source);
  }
  Hold(std::move(fresh));
}

TIcon& TPicture::AsIcon() {
  // The cast also gives null when nothing is held, so an empty picture gets an icon too. The
  // returned reference lasts until the held graphic is next replaced.
  if (dynamic_cast<TIcon*>(graphic.get()) == nullptr) Hold(std::make_unique<TIcon>());
  return static_cast<TIcon&>(*graphic);
}

TBitmap& TPicture::AsBitmap() {
  if (dynamic_cast<TBitmap*>(graphic.get()) == nullptr) Hold(std::make_unique<TBitmap>());
  return static_cast<TBitmap&>(*graphic);
}

void TPicture::ReadFormData(TStream& stream) {
  std::array<std::uint8_t, 1> length{};
  stream.ReadBuffer(length);
  std::vector<std::uint8_t> letters(length[0]);
  stream.ReadBuffer(letters);
  const std::string name(letters.begin(), letters.end());
  std::unique_ptr<TGraphic> fresh;
  if (name == "TBitmap") {
    fresh = std::make_unique<TBitmap>();
  } else if (name == "TIcon") {
    fresh = std::make_unique<TIcon>();
  } else {
    throw EInvalidGraphic(text::kUnknownGraphicClass + name);
  }
  fresh->ReadData(stream);
  Hold(std::move(fresh));
}

void TPicture::WriteToFile(const std::string& path) {
  if (graphic) graphic->WriteToFile(path);
}

bool TPicture::WriteToNewFile(const std::string& path) { return graphic && graphic->WriteToNewFile(path); }

void TPicture::Changed(TPersistent&) {
  if (on_change) on_change(*this);
}

void TPicture::Hold(std::unique_ptr<TGraphic> fresh) {
  // Capturing `this` is sound because the picture owns the graphic and can be neither copied nor
  // moved.
  if (fresh) fresh->SetOnChange([this](TPersistent& sender) { Changed(sender); });
  graphic = std::move(fresh);
  try {
    Changed(*this);
  } catch (...) {
    // The old graphic is already destroyed here, so a throwing handler leaves the picture empty.
    graphic.reset();
    throw;
  }
}

}  // namespace imaging
