#include "imaging/picture.h"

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
    fresh = source->Create();
    fresh->CopyFrom(source);
  }
  Hold(std::move(fresh));
}

TIcon& TPicture::AsIcon() {
  if (dynamic_cast<TIcon*>(graphic.get()) == nullptr) Hold(std::make_unique<TIcon>());
  return static_cast<TIcon&>(*graphic);
}

void TPicture::WriteToFile(const std::string& path) {
  if (graphic) graphic->WriteToFile(path);
}

void TPicture::Changed(TPersistent&) {
  if (on_change) on_change(*this);
}

void TPicture::Hold(std::unique_ptr<TGraphic> fresh) {
  if (fresh) fresh->SetOnChange([this](TPersistent& sender) { Changed(sender); });
  graphic = std::move(fresh);
  try {
    Changed(*this);
  } catch (...) {
    graphic.reset();
    throw;
  }
}

}  // namespace imaging
