// The image control's model, free of any window system: the picture it shows, how it places the
// picture, its bounds, and the canvas through which a held bitmap is drawn on.
#pragma once

#include <functional>

#include "imaging/canvas.h"
#include "imaging/picture.h"
#include "platform/gdi/types.h"

namespace imaging {

class TImage {
 public:
  TImage();
  TImage(const TImage&) = delete;
  TImage& operator=(const TImage&) = delete;

  TPicture& Picture() { return picture; }

  bool Stretch() const { return stretch; }
  void SetStretch(bool value);
  bool Center() const { return center; }
  void SetCenter(bool value);

  int Left() const { return bounds.left; }
  int Top() const { return bounds.top; }
  int Width() const { return bounds.right - bounds.left; }
  int Height() const { return bounds.bottom - bounds.top; }
  // Only the control's place and size: the picture is not touched.
  void SetBounds(int left, int top, int width, int height);
  void SetLeft(int value) { SetBounds(value, Top(), Width(), Height()); }
  void SetTop(int value) { SetBounds(Left(), value, Width(), Height()); }
  void SetWidth(int value) { SetBounds(Left(), Top(), value, Height()); }
  void SetHeight(int value) { SetBounds(Left(), Top(), Width(), value); }

  // The canvas of the held bitmap; an empty picture first gets a bitmap of the control's size.
  // Any other graphic fails with EInvalidOperation "Can only modify an image if it contains a
  // bitmap".
  TCanvas& EditCanvas();

  // Where the picture goes in the control: its own size at the top-left corner, the whole
  // control when stretched, the middle when centred.
  gdi::RECT DestRect() const;
  // Draws the picture through `canvas` (the control's own surface) into DestRect().
  void Paint(TCanvas& canvas);

  // Called whenever the picture or its graphic changes, so that the control is painted again.
  void SetOnInvalidate(std::function<void()> handler) { on_invalidate = std::move(handler); }

 private:
  void PictureChanged(TPersistent& sender);
  void Invalidate();

  TPicture picture;
  bool stretch = false;
  bool center = false;
  gdi::RECT bounds{0, 0, 105, 105};
  std::function<void()> on_invalidate;
};

}  // namespace imaging
