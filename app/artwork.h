// The program's artwork, built into it and read through the image core's own readers.
#pragma once

#include <QImage>
#include <memory>

#include "imaging/icon.h"

namespace app {

// An .ico resource as an icon; fails with the reader's error when the resource is missing or bad.
std::unique_ptr<imaging::TIcon> LoadIcon(const char* name);
// A .bmp resource as a button glyph.
QImage LoadGlyph(const char* name);

}  // namespace app
