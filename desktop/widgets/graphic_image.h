// Graphics of the image core shown through Qt: drawn by our canvas onto a 32-bit DIB section,
// whose pixels then become a QImage.
#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <functional>

namespace imaging {
class TCanvas;
class TGraphic;
}  // namespace imaging

namespace widgets {

// A surface of `size` filled with `background`, drawn on by `draw` through a canvas bound to it.
QImage RenderOnSurface(QSize size, QColor background, const std::function<void(imaging::TCanvas&)>& draw);

// `graphic` drawn at the top-left corner of a surface of `size` filled with `background`.
QImage RenderGraphic(imaging::TGraphic& graphic, QSize size, QColor background);

// One picture drawn over black and over white, as one image with alpha.
QImage CombineOverBlackAndWhite(const QImage& on_black, const QImage& on_white);

// `graphic` at its own size with its transparency: drawn over black and over white, a pixel that
// comes out the same both times is opaque, one that follows the background is transparent.
QImage RenderWithAlpha(imaging::TGraphic& graphic);

}  // namespace widgets
