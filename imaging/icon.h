// The icon graphic: holds a shared TIconImage and builds its handle or file bytes on first need.
#pragma once

#include <memory>

#include "imaging/graphic.h"
#include "imaging/icon_image.h"
#include "imaging/size.h"
#include "imaging/stream.h"

namespace imaging {

class TIcon : public TGraphic {
 public:
  TIcon();
  ~TIcon() override;

  std::string_view ClassName() const override { return "TIcon"; }
  // Shares the image of an icon source; none empties the icon.
  void CopyFrom(const TPersistent* source) override;
  std::unique_ptr<TGraphic> Create() const override;
  // Draws at the rectangle's top-left corner at the handle's own pixel size.
  void DrawOn(TCanvas& canvas, const gdi::RECT& rect) override;
  bool IsEmpty() const override;
  // The decoded size, or the platform's large-icon size; never builds the handle.
  int Height() const override;
  int Width() const override;
  // Only a request for the reader while there is no handle.
  void SetHeight(int value) override;
  void SetTransparent(bool value) override;
  void SetWidth(int value) override;
  // Keeps the bytes as they are; decoding waits for the first need of the handle.
  void ReadFromStream(TStream& stream) override;
  void WriteToStream(TStream& stream) override;
  // Reads only what the handle needs (the header, the directory and the chosen entry, where they
  // lie in `stream`) and makes the handle at once; no file image is kept.
  void ReadHandleFromStream(TStream& stream);
  void ReadClipboardData(std::uint16_t format, std::uintptr_t data, gdi::HPALETTE palette) override;
  void WriteClipboardData(std::uint16_t& format, std::uintptr_t& data, gdi::HPALETTE& palette) override;

  // The icon's image owns `handle` from now on.
  void AdoptHandle(gdi::HICON handle);
  // Holds a fresh image; icons that shared the old one keep it unchanged.
  void ReplaceImage(gdi::HICON handle, std::unique_ptr<TMemoryStream> bytes);
  // None for an empty icon.
  gdi::HICON IconHandle();
  void EnsureFileImage();
  void EnsureHandle();

  const TIconImage& Image() const { return *image; }
  TSize RequestedSize() const { return requested_size; }

 private:
  TIconImage* image;  // never none; this icon's hold is counted
  TSize requested_size;
};

}  // namespace imaging
