/*
 * Keeps font, pen and brush as plain descriptions whose platform object is made on demand. A
 * setter stores the value and calls Changed, which drops the handle; the next Handle call builds
 * one from the current fields. Setting a value already held keeps the handle and notifies nobody.
 * When creation fails, Handle raises and the handle stays empty, so a later call tries again.
 */
#include "imaging/graphics_objects.h"

#include "imaging/exception.h"

namespace imaging {

void TGraphicsObject::Changed() {
  // A handle that the handler gets here is freed right afterwards, so the owner must not keep it.
  if (on_change) on_change(*this);
  ReleaseHandle();
}

void TFont::SetColor(TColor value) {
  if (value == color) return;
  color = value;
  // Handle does not use the colour, so the owner learns of a new one only through this notice.
  Changed();
}

void TFont::SetName(const std::string& value) {
  if (value == name) return;
  name = value;
  Changed();
}

void TFont::SetHeight(int value) {
  if (value == height) return;
  height = value;
  Changed();
}

gdi::HFONT TFont::Handle() {
  if (!handle) {
    gdi::LOGFONT description;
    description.lfHeight = height;
    description.lfFaceName = name;
    handle.reset(gdi::CreateFontIndirect(description));
    if (!handle) RaiseLastGraphicsError();
  }
  return handle.get();
}

void TPen::SetColor(TColor value) {
  if (value == color) return;
  color = value;
  Changed();
}

void TPen::SetWidth(int value) {
  if (value == width) return;
  width = value;
  Changed();
}

void TPen::SetStyle(TPenStyle value) {
  if (value == style) return;
  style = value;
  Changed();
}

void TPen::SetMode(TPenMode value) {
  if (value == mode) return;
  mode = value;
  Changed();
}

int TPen::MixMode() const {
  switch (mode) {
    case pmBlack:
      return gdi::R2_BLACK;
    case pmWhite:
      return gdi::R2_WHITE;
    case pmNot:
      return gdi::R2_NOT;
    case pmXor:
      return gdi::R2_XORPEN;
    case pmCopy:
      // pmCopy shares the return below with any value outside the enum.
      break;
  }
  return gdi::R2_COPYPEN;
}

gdi::HPEN TPen::Handle() {
  if (!handle) {
    handle.reset(gdi::CreatePen(style == psClear ? gdi::PS_NULL : gdi::PS_SOLID, width, ResolveColor(color)));
    if (!handle) RaiseLastGraphicsError();
  }
  return handle.get();
}

void TBrush::SetColor(TColor value) {
  if (value == color) return;
  color = value;
  Changed();
}

void TBrush::SetStyle(TBrushStyle value) {
  if (value == style) return;
  style = value;
  // Set before Changed, so one notice covers both fields. A later return to bsSolid keeps clWhite;
  // the former colour is not restored.
  if (style == bsClear) color = clWhite;
  Changed();
}

gdi::HBRUSH TBrush::Handle() {
  if (!handle) {
    // Starts as a solid brush. The hatched cases keep the colour resolved here: bsCross gives
    // BS_HATCHED, that colour and HS_CROSS.
    gdi::LOGBRUSH description{gdi::BS_SOLID, ResolveColor(color), 0};
    switch (style) {
      case bsSolid:
        break;
      case bsClear:
        description.lbStyle = gdi::BS_HOLLOW;
        break;
      case bsHorizontal:
        description = {gdi::BS_HATCHED, description.lbColor, gdi::HS_HORIZONTAL};
        break;
      case bsVertical:
        description = {gdi::BS_HATCHED, description.lbColor, gdi::HS_VERTICAL};
        break;
      case bsFDiagonal:
        description = {gdi::BS_HATCHED, description.lbColor, gdi::HS_FDIAGONAL};
        break;
      case bsBDiagonal:
        description = {gdi::BS_HATCHED, description.lbColor, gdi::HS_BDIAGONAL};
        break;
      case bsCross:
        description = {gdi::BS_HATCHED, description.lbColor, gdi::HS_CROSS};
        break;
      case bsDiagCross:
        description = {gdi::BS_HATCHED, description.lbColor, gdi::HS_DIAGCROSS};
        break;
    }
    handle.reset(gdi::CreateBrushIndirect(description));
    if (!handle) RaiseLastGraphicsError();
  }
  return handle.get();
}

}  // namespace imaging
