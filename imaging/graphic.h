// The abstract base of icons and bitmaps, with its file access.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "imaging/persistent.h"
#include "platform/gdi/types.h"

namespace imaging {

class TCanvas;
class TStream;

class TGraphic : public TPersistent {
 public:
  std::string_view ClassName() const override { return "TGraphic"; }
  void DefineProperties(TFiler& filer) override;

  // The virtual constructor: a new empty graphic of this object's own class.
  virtual std::unique_ptr<TGraphic> Create() const = 0;
  // Marks the graphic modified and tells the change handler.
  virtual void NotifyChanged(TPersistent& sender);
  virtual void DrawOn(TCanvas& canvas, const gdi::RECT& rect) = 0;
  // Same class and same file bytes, or both empty.
  virtual bool Equals(TGraphic& other);
  virtual bool IsEmpty() const = 0;
  virtual int Height() const = 0;
  virtual gdi::HPALETTE Palette();
  virtual bool Transparent() const;
  virtual int Width() const = 0;
  // Form data: the "Data" property's bytes.
  virtual void ReadData(TStream& stream);
  virtual void SetHeight(int value) = 0;
  virtual void SetPalette(gdi::HPALETTE palette);
  virtual void SetTransparent(bool value);
  virtual void SetWidth(int value) = 0;
  virtual void WriteData(TStream& stream);
  virtual void ReadFromFile(const std::string& path);
  // Encodes into memory first, so that a failed encoding never touches the file.
  virtual void WriteToFile(const std::string& path);
  // The same where nothing has the name yet: false, with nothing written, when anything is there.
  bool WriteToNewFile(const std::string& path);
  virtual void ReadFromStream(TStream& stream) = 0;
  virtual void WriteToStream(TStream& stream) = 0;
  // What WriteToStream writes, in memory: the graphic's file bytes.
  std::vector<std::uint8_t> Encoded();
  virtual void ReadClipboardData(std::uint16_t format, std::uintptr_t data, gdi::HPALETTE palette) = 0;
  virtual void WriteClipboardData(std::uint16_t& format, std::uintptr_t& data, gdi::HPALETTE& palette) = 0;

  void SetOnChange(TNotifyEvent handler) { on_change = std::move(handler); }
  bool Modified() const { return modified; }
  void SetModified(bool value) { modified = value; }
  bool PaletteModified() const { return palette_changed; }
  void SetPaletteModified(bool value) { palette_changed = value; }

 protected:
  TGraphic() = default;
  explicit TGraphic(bool transparent_from_start) : transparent(transparent_from_start) {}
  // Takes a copied graphic's flag without a change notification of its own.
  void AssignTransparent(bool value) { transparent = value; }

 private:
  TNotifyEvent on_change;
  bool modified = false;
  bool transparent = false;
  bool palette_changed = false;
};

}  // namespace imaging
