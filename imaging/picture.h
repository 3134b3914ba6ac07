// The holder of the one graphic an image control shows.
#pragma once

#include <memory>
#include <string>

#include "imaging/bitmap.h"
#include "imaging/graphic.h"
#include "imaging/icon.h"
#include "imaging/persistent.h"

namespace imaging {

class TPicture : public TPersistent {
 public:
  TPicture() = default;
  ~TPicture() override = default;

  std::string_view ClassName() const override { return "TPicture"; }
  // None, a picture or a graphic; anything else fails with the assign error.
  void CopyFrom(const TPersistent* source) override;

  // Holds a new graphic of g's own class sharing g's image (none: holds nothing); the caller
  // keeps g.
  void AssignGraphic(const TGraphic* graphic);
  // The held icon, first replacing a graphic of another class by an empty icon.
  TIcon& AsIcon();
  // The same with a bitmap.
  TBitmap& AsBitmap();
  // Stored form data: the graphic's class name as a short string (a length byte, then the
  // letters: "TBitmap" or "TIcon"), then that graphic's own form data. A failure keeps the
  // graphic held before.
  void ReadFormData(TStream& stream);
  // Nothing is created when no graphic is held.
  void WriteToFile(const std::string& path);
  // Where nothing has the name yet; false when anything is there (or no graphic is held).
  bool WriteToNewFile(const std::string& path);

  TGraphic* Graphic() const { return graphic.get(); }
  int Width() const { return graphic ? graphic->Width() : 0; }
  int Height() const { return graphic ? graphic->Height() : 0; }

  void SetOnChange(TNotifyEvent handler) { on_change = std::move(handler); }

 protected:
  // Runs after every change of the picture or of its graphic.
  virtual void Changed(TPersistent& sender);

 private:
  void Hold(std::unique_ptr<TGraphic> fresh);

  std::unique_ptr<TGraphic> graphic;
  TNotifyEvent on_change;
};

}  // namespace imaging
