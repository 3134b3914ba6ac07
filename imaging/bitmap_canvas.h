// The canvas of a bitmap: binds a memory context with the bitmap and its palette selected on first
// need and gives it up when idle, since a platform bitmap can be selected into one context only.
#pragma once

#include <cstddef>

#include "imaging/canvas.h"
#include "imaging/gdi_handles.h"

namespace imaging {

// The bitmap a bitmap canvas draws into, as the canvas sees it, so that the canvas needs nothing
// else of the bitmap's class.
class CanvasBitmap {
 public:
  struct Selected {
    gdi::HBITMAP handle;
    gdi::HPALETTE palette;
  };
  // Makes the drawing handle where the image has none; the handle.
  virtual gdi::HBITMAP EnsureDrawingHandle() = 0;
  // Then makes the palette where it is missing; the handle and palette to select.
  virtual Selected EnsureDrawingPalette() = 0;

 protected:
  ~CanvasBitmap() = default;
};

class TBitmapCanvas final : public TCanvas {
 public:
  explicit TBitmapCanvas(CanvasBitmap& bitmap);
  ~TBitmapCanvas() override;

  std::string_view ClassName() const override { return "TBitmapCanvas"; }

  // A new memory context with the bitmap's drawing handle and palette selected, entered in the
  // list of bitmap canvases with a context.
  void BindContext();
  // Puts back what the context held, deletes it and leaves the list; pixels are not touched.
  void UnbindContext();
  // UnbindContext, unless another thread holds the canvas's lock; whether it ran.
  bool UnbindUnlessElsewhere();

  // The bitmap this canvas's context holds, or none.
  gdi::HBITMAP SelectedBitmap() const { return selected; }

 protected:
  void MakeContext() override { BindContext(); }

 private:
  CanvasBitmap* bitmap;
  gdi::HBITMAP previous_bitmap;
  gdi::HPALETTE previous_palette;
  gdi::HBITMAP selected;
  MemoryDC own_context;
};

// Every bitmap canvas whose context holds `bitmap` gives its context up, so that the bitmap can be
// deleted, selected elsewhere or have its colour table read.
void ReleaseCanvasesOf(gdi::HBITMAP bitmap);

// Every bitmap canvas with a context that nobody has locked gives it up, the last bound first.
// Runs after every message a window of the program has handled.
void ReleaseIdleBitmapContexts();

// How many bitmap canvases hold a context now.
std::size_t BitmapContextCount();

}  // namespace imaging
