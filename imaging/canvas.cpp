/*
 * Draws through a device context and tracks in state flags which of context, font, pen and brush
 * are ready for use. Drawing operations go through EnsureState, which obtains or selects only what
 * is missing. A changed tool is replaced in the context by a stock object and loses its flag, so
 * the next operation that needs it selects it again. A process-wide list lets a change of system
 * colours reach every canvas.
 */
#include "imaging/canvas.h"

#include <algorithm>
#include <vector>

#include "imaging/exception.h"
#include "imaging/graphic.h"
#include "platform/gdi/gdi.h"

namespace imaging {
namespace {

// Canvases join in the constructor and leave in the destructor; both wait for this lock, so none
// can leave while NotifySystemColorsChanged walks the list.
struct CanvasList {
  std::recursive_mutex lock;
  std::vector<TCanvas*> canvases;
};

// Never destroyed, so that a canvas that outlives static destruction can still leave it.
CanvasList& Canvases() {
  static CanvasList* list = new CanvasList;
  return *list;
}

// One lock guards the counts of all canvases; it is recursive because TryLock still holds it when
// TryLockUnlessElsewhere takes it again.
std::recursive_mutex& CounterLock() {
  static std::recursive_mutex* lock = new std::recursive_mutex;
  return *lock;
}

}  // namespace

TCanvas::TCanvas() {
  font.SetOnChange([this](TPersistent&) { FontChanged(); });
  pen.SetOnChange([this](TPersistent&) { PenChanged(); });
  brush.SetOnChange([this](TPersistent&) { BrushChanged(); });
  CanvasList& list = Canvases();
  const std::lock_guard guard(list.lock);
  list.canvases.push_back(this);
}

TCanvas::~TCanvas() {
  // Runs while the tool members still exist, so their objects are out of the context before they
  // are freed.
  SetHandle({});
  CanvasList& list = Canvases();
  const std::lock_guard guard(list.lock);
  std::erase(list.canvases, this);
}

void TCanvas::AfterChange() {
  if (after_change) after_change(*this);
}

void TCanvas::BeforeChange() {
  if (before_change) before_change(*this);
}

void TCanvas::EnsureState(TCanvasState flags) {
  // With only the context valid (1), asking for kAllValid (15) leaves 14: the three tools are
  // selected and MakeContext is not called. Asking for a tool without kContextValid skips the
  // context check, so callers pass both.
  const TCanvasState needed = flags & ~state;
  if (needed == 0) return;
  if (needed & kContextValid) {
    MakeContext();
    if (!context) throw EInvalidOperation(text::kCanvasNoDrawing);
  }
  if (needed & kFontValid) {
    gdi::SelectObject(context, font.Handle());
    gdi::SetTextColor(context, ResolveColor(font.Color()));
  }
  if (needed & kPenValid) {
    gdi::SelectObject(context, pen.Handle());
    gdi::SetROP2(context, pen.MixMode());
  }
  if (needed & kBrushValid) {
    const gdi::HBRUSH handle = brush.Handle();
    gdi::UnrealizeObject(handle);
    gdi::SelectObject(context, handle);
    const gdi::COLORREF color = ResolveColor(brush.Color());
    if (brush.Style() == bsSolid) {
      gdi::SetBkColor(context, color);
      gdi::SetBkMode(context, gdi::OPAQUE);
    } else {
      // Hatch gaps and hollow fills show what is below.
      gdi::SetBkColor(context, ~color & 0x00FFFFFFu);
      gdi::SetBkMode(context, gdi::TRANSPARENT);
    }
  }
  state |= needed;
}

gdi::HDC TCanvas::Handle() {
  EnsureState(kContextValid);
  return context;
}

void TCanvas::SetHandle(gdi::HDC dc) {
  if (dc == context) return;
  if (context) {
    // Must precede the assignment below, since it restores the stock objects in the old context;
    // the cleared tool flags then make EnsureState select into the new one.
    DeselectHandles();
    state &= ~kContextValid;
  }
  context = dc;
  if (context) state |= kContextValid;
}

gdi::RECT TCanvas::ClipBounds() {
  EnsureState(kContextValid);
  gdi::RECT bounds;
  gdi::GetClipBox(context, bounds);
  return bounds;
}

void TCanvas::FillArea(const gdi::RECT& rect) {
  BeforeChange();
  // When no context can be had this throws after BeforeChange has run, and AfterChange is not
  // called.
  EnsureState(kContextValid | kBrushValid);
  gdi::FillRect(context, rect, brush.Handle());
  AfterChange();
}

void TCanvas::DrawGraphic(int x, int y, TGraphic* graphic) {
  if (graphic == nullptr || graphic->IsEmpty()) return;
  BeforeChange();
  EnsureState(kContextValid);
  gdi::SetBkColor(context, ResolveColor(brush.Color()));
  gdi::SetTextColor(context, ResolveColor(font.Color()));
  graphic->DrawOn(*this, gdi::RECT{x, y, x + graphic->Width(), y + graphic->Height()});
  AfterChange();
}

void TCanvas::StretchGraphic(const gdi::RECT& rect, TGraphic* graphic) {
  // Only a null graphic is turned away here; an empty one still reaches DrawOn and both hooks.
  if (graphic == nullptr) return;
  BeforeChange();
  EnsureState(kAllValid);
  graphic->DrawOn(*this, rect);
  AfterChange();
}

void TCanvas::Lock() {
  {
    const std::lock_guard guard(CounterLock());
    // Counted before the wait, so LockCount includes threads still waiting. The counter lock is
    // released first: a holder locking again needs it, and both threads would otherwise block.
    ++lock_count;
  }
  lock.lock();
}

void TCanvas::Unlock() {
  lock.unlock();
  const std::lock_guard guard(CounterLock());
  --lock_count;
}

bool TCanvas::TryLock() {
  const std::lock_guard guard(CounterLock());
  // A nonzero count refuses even the thread that holds the lock, whereas TryLockUnlessElsewhere
  // lets that thread in again.
  return lock_count == 0 && TryLockUnlessElsewhere();
}

bool TCanvas::TryLockUnlessElsewhere() {
  const std::lock_guard guard(CounterLock());
  if (!lock.try_lock()) return false;
  ++lock_count;
  return true;
}

int TCanvas::LockCount() const {
  const std::lock_guard guard(CounterLock());
  return lock_count;
}

// Leaves the context unset, so EnsureState throws unless SetHandle supplied one or a derived class
// makes it.
void TCanvas::MakeContext() {}

void TCanvas::DeselectHandles() {
  if ((state & (kFontValid | kPenValid | kBrushValid)) == 0) return;
  gdi::SelectObject(context, gdi::GetStockObject(gdi::BLACK_PEN));
  gdi::SelectObject(context, gdi::GetStockObject(gdi::HOLLOW_BRUSH));
  gdi::SelectObject(context, gdi::GetStockObject(gdi::SYSTEM_FONT));
  state &= ~(kFontValid | kPenValid | kBrushValid);
}

void TCanvas::FontChanged() {
  if ((state & kFontValid) == 0) return;
  gdi::SelectObject(context, gdi::GetStockObject(gdi::SYSTEM_FONT));
  state &= ~kFontValid;
}

void TCanvas::PenChanged() {
  if ((state & kPenValid) == 0) return;
  gdi::SelectObject(context, gdi::GetStockObject(gdi::BLACK_PEN));
  state &= ~kPenValid;
}

void TCanvas::BrushChanged() {
  if ((state & kBrushValid) == 0) return;
  gdi::SelectObject(context, gdi::GetStockObject(gdi::HOLLOW_BRUSH));
  state &= ~kBrushValid;
}

void NotifySystemColorsChanged() {
  CanvasList& list = Canvases();
  const std::lock_guard guard(list.lock);
  for (TCanvas* canvas : list.canvases) {
    // ReleaseHandle calls no change handler, so the tools must be taken out of the context here
    // before their objects are freed.
    canvas->DeselectHandles();
    canvas->font.ReleaseHandle();
    canvas->pen.ReleaseHandle();
    canvas->brush.ReleaseHandle();
  }
}

}  // namespace imaging
