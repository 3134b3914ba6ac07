/*
 * Turns drawings made through an imaging canvas into QImages. The drawing goes into the memory of
 * a DIB section and its colour bytes are copied out, so the image does not depend on the GDI
 * objects afterwards. Alpha is not copied but worked out: the same picture is rendered over black
 * and over white, and the difference between the two gives it. That needs a drawing that comes out
 * the same both times.
 */
#include "desktop/widgets/graphic_image.h"

#include <cstring>

#include "imaging/canvas.h"
#include "imaging/exception.h"
#include "imaging/gdi_handles.h"
#include "imaging/graphic.h"
#include "platform/gdi/gdi.h"

namespace widgets {

QImage RenderOnSurface(QSize size, QColor background, const std::function<void(imaging::TCanvas&)>& draw) {
  const int width = size.width();
  const int height = size.height();
  // An empty size gives a null image, which CombineOverBlackAndWhite passes on as null.
  if (width <= 0 || height <= 0) return {};
  gdi::BITMAPINFO info;
  info.bmiHeader.biSize = gdi::kInfoHeaderSize;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first, as QImage keeps it
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = gdi::BI_RGB;
  gdi::BYTE* bits = nullptr;
  imaging::OwnedBitmap surface(gdi::CreateDIBSection(gdi::HDC{}, info, gdi::DIB_RGB_COLORS, &bits));
  imaging::MemoryDC dc(gdi::CreateCompatibleDC(gdi::HDC{}));
  if (!surface || !dc || bits == nullptr) imaging::RaiseLastGraphicsError();
  {
    imaging::SelectedObject selected(dc.get(), surface.get());
    if (!selected) imaging::RaiseLastGraphicsError();
    const gdi::RECT whole{0, 0, width, height};
    const gdi::HBRUSH brush = gdi::CreateSolidBrush(gdi::RGB(static_cast<gdi::BYTE>(background.red()),
                                                             static_cast<gdi::BYTE>(background.green()),
                                                             static_cast<gdi::BYTE>(background.blue())));
    gdi::FillRect(dc.get(), whole, brush);
    gdi::DeleteObject(brush);
    imaging::TCanvas canvas;
    canvas.SetHandle(dc.get());
    draw(canvas);
    // The DC belongs to `dc`, so the canvas lets go of it before either is destroyed.
    canvas.SetHandle(gdi::HDC{});
  }
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    // At four bytes a pixel each row already ends on the four-byte boundary a DIB needs, so rows
    // have no padding. The bytes lie blue, green, red, unused.
    const gdi::BYTE* row = bits + static_cast<std::ptrdiff_t>(y) * width * 4;
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) out[x] = qRgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
  }
  return image;
}

QImage RenderGraphic(imaging::TGraphic& graphic, QSize size, QColor background) {
  return RenderOnSurface(size, background, [&](imaging::TCanvas& canvas) {
    graphic.DrawOn(canvas, gdi::RECT{0, 0, size.width(), size.height()});
  });
}

QImage CombineOverBlackAndWhite(const QImage& on_black, const QImage& on_white) {
  if (on_black.isNull() || on_black.size() != on_white.size()) return {};
  const QSize size = on_black.size();
  QImage image(size, QImage::Format_ARGB32);
  for (int y = 0; y < size.height(); ++y) {
    const auto* black = reinterpret_cast<const QRgb*>(on_black.constScanLine(y));
    const auto* white = reinterpret_cast<const QRgb*>(on_white.constScanLine(y));
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < size.width(); ++x) {
      // Over black the pixel is alpha * colour, over white alpha * colour + (1 - alpha) * 255.
      const int alpha = 255 - (qGreen(white[x]) - qGreen(black[x]));
      // Green stands for all three channels. With 50 over black and 177 over white, alpha is 255 -
      // 127 = 128 and the colour 50 * 255 / 128 = 99.
      if (alpha <= 0) {
        out[x] = 0;
      } else if (alpha >= 255) {
        out[x] = black[x] | 0xFF000000u;
      } else {
        // ARGB32 holds colours not multiplied by alpha, hence the division. The cap catches a
        // channel slightly above alpha: 130 at alpha 128 would give 258.
        auto unpremultiply = [alpha](int c) { return std::min(255, c * 255 / alpha); };
        out[x] = qRgba(unpremultiply(qRed(black[x])), unpremultiply(qGreen(black[x])),
                       unpremultiply(qBlue(black[x])), alpha);
      }
    }
  }
  return image;
}

QImage RenderWithAlpha(imaging::TGraphic& graphic) {
  const QSize size(graphic.Width(), graphic.Height());
  return CombineOverBlackAndWhite(RenderGraphic(graphic, size, Qt::black),
                                  RenderGraphic(graphic, size, Qt::white));
}

}  // namespace widgets
