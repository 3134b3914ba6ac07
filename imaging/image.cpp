/*
 * Places a picture within a control's bounds and tells the control when to paint again. Picture
 * changes and new stretch or center values all end in Invalidate, while SetBounds notifies nobody.
 */
#include "imaging/image.h"

#include "imaging/bitmap.h"
#include "imaging/bitmap_canvas.h"
#include "imaging/exception.h"

namespace imaging {

TImage::TImage() {
  picture.SetOnChange([this](TPersistent& sender) { PictureChanged(sender); });
}

void TImage::SetStretch(bool value) {
  if (value == stretch) return;
  stretch = value;
  Invalidate();
}

void TImage::SetCenter(bool value) {
  if (value == center) return;
  center = value;
  Invalidate();
}

void TImage::SetBounds(int left, int top, int width, int height) {
  bounds = gdi::RECT{left, top, left + width, top + height};
}

TCanvas& TImage::EditCanvas() {
  if (picture.Graphic() == nullptr) {
    TBitmap fresh;
    fresh.SetSize(Width(), Height());
    picture.AssignGraphic(&fresh);
  }
  // Asks the picture again, because the local bitmap above is gone by now and edits must reach the
  // graphic the picture holds.
  if (auto* bitmap = dynamic_cast<TBitmap*>(picture.Graphic())) return bitmap->DrawingCanvas();
  throw EInvalidOperation(text::kImageNotBitmap);
}

gdi::RECT TImage::DestRect() const {
  int width = picture.Width();
  int height = picture.Height();
  if (stretch) {
    width = Width();
    height = Height();
  }
  gdi::RECT rect{0, 0, width, height};
  if (center) {
    // Negative for a picture larger than the control: 200 in 105 gives -47, so both sides are cut.
    // A stretched picture gives 0.
    const int dx = (Width() - width) / 2;
    const int dy = (Height() - height) / 2;
    rect = gdi::RECT{dx, dy, dx + width, dy + height};
  }
  return rect;
}

void TImage::Paint(TCanvas& canvas) {
  if (TGraphic* graphic = picture.Graphic()) canvas.StretchGraphic(DestRect(), graphic);
}

void TImage::PictureChanged(TPersistent&) { Invalidate(); }

void TImage::Invalidate() {
  if (on_invalidate) on_invalidate();
}

}  // namespace imaging
