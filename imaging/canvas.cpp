#include "imaging/canvas.h"

#include "imaging/exception.h"
#include "platform/gdi/gdi.h"

namespace imaging {

TCanvas::~TCanvas() { SetHandle({}); }

void TCanvas::AfterChange() {
  if (after_change) after_change(*this);
}

void TCanvas::BeforeChange() {
  if (before_change) before_change(*this);
}

void TCanvas::EnsureState(TCanvasState flags) {
  const TCanvasState needed = flags & ~state;
  if (needed == 0) return;
  if (needed & kContextValid) {
    MakeContext();
    if (!context) throw EInvalidOperation("Canvas does not allow drawing");
  }
  // Font, pen and brush have no objects of their own yet; the context is all they need.
  state |= needed;
}

gdi::HDC TCanvas::Handle() {
  EnsureState(kContextValid);
  return context;
}

void TCanvas::SetHandle(gdi::HDC dc) {
  if (dc == context) return;
  if (context) {
    DeselectHandles();
    state &= ~kContextValid;
  }
  context = dc;
  if (context) state |= kContextValid;
}

void TCanvas::MakeContext() {}

void TCanvas::DeselectHandles() {
  if ((state & (kFontValid | kPenValid | kBrushValid)) == 0) return;
  gdi::SelectObject(context, gdi::GetStockObject(gdi::BLACK_PEN));
  gdi::SelectObject(context, gdi::GetStockObject(gdi::HOLLOW_BRUSH));
  gdi::SelectObject(context, gdi::GetStockObject(gdi::SYSTEM_FONT));
  state &= ~(kFontValid | kPenValid | kBrushValid);
}

}  // namespace imaging
