#include "imaging/bitmap_canvas.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include "imaging/exception.h"
#include "platform/gdi/gdi.h"

namespace imaging {
namespace {

// The lock is recursive because the release functions hold it while UnbindContext takes it again
// on the same thread.
struct ContextList {
  std::recursive_mutex lock;
  std::vector<TBitmapCanvas*> canvases;
};

ContextList& Contexts() {
  // The list is never deleted, so canvases destroyed during program exit can still use it.
  static ContextList* list = new ContextList;
  return *list;
}

// Holds a canvas's lock for a scope.
class CanvasLock {
 public:
  explicit CanvasLock(TCanvas& canvas) : canvas_(canvas) { canvas_.Lock(); }
  ~CanvasLock() { canvas_.Unlock(); }
  CanvasLock(const CanvasLock&) = delete;
  CanvasLock& operator=(const CanvasLock&) = delete;

 private:
  TCanvas& canvas_;
};

}  // namespace

TBitmapCanvas::TBitmapCanvas(CanvasBitmap& owner) : bitmap(&owner) {}

TBitmapCanvas::~TBitmapCanvas() { UnbindContext(); }

void TBitmapCanvas::BindContext() {
  const CanvasLock locked(*this);
  UnbindContext();
  ReleaseCanvasesOf(bitmap->EnsureDrawingHandle());
  const CanvasBitmap::Selected image = bitmap->EnsureDrawingPalette();

  MemoryDC dc(gdi::CreateCompatibleDC(gdi::HDC{}));
  if (!dc) RaiseLastGraphicsError();
  previous_bitmap = {};
  selected = {};
  if (image.handle) {
    previous_bitmap = gdi::handle_cast<gdi::HBITMAP>(gdi::SelectObject(dc.get(), image.handle));
    if (previous_bitmap) selected = image.handle;
  }
  previous_palette = {};
  if (image.palette) {
    previous_palette = gdi::SelectPalette(dc.get(), image.palette, 1);
    gdi::RealizePalette(dc.get());
  }

  ContextList& list = Contexts();
  const std::lock_guard guard(list.lock);
  list.canvases.reserve(list.canvases.size() + 1);  // so that entering it cannot fail after the switch
  own_context = std::move(dc);
  SetHandle(own_context.get());
  list.canvases.push_back(this);
}

void TBitmapCanvas::UnbindContext() {
  if (!own_context) return;
  const CanvasLock locked(*this);
  const gdi::HDC dc = own_context.get();
  // The old bitmap goes back before the context is deleted, which frees ours for deletion or
  // another context.
  if (previous_bitmap) gdi::SelectObject(dc, previous_bitmap);
  if (previous_palette) gdi::SelectPalette(dc, previous_palette, 1);
  previous_bitmap = {};
  previous_palette = {};
  selected = {};
  SetHandle({});
  own_context.reset();
  ContextList& list = Contexts();
  const std::lock_guard guard(list.lock);
  std::erase(list.canvases, this);
}

bool TBitmapCanvas::UnbindUnlessElsewhere() {
  if (!TryLockUnlessElsewhere()) return false;
  UnbindContext();
  Unlock();
  return true;
}

void ReleaseCanvasesOf(gdi::HBITMAP bitmap) {
  if (!bitmap) return;
  ContextList& list = Contexts();
  // Unbinding takes the canvas out of the list, so each walk goes from the end. A canvas another
  // thread holds is waited for with the list's lock let go, so that the locks are always taken in
  // one order (a canvas's, then the list's) and the walk never holds a canvas that has left it.
  for (;;) {
    std::unique_lock guard(list.lock);
    const auto holder = std::find_if(list.canvases.rbegin(), list.canvases.rend(),
                                     [&](const TBitmapCanvas* canvas) { return canvas->SelectedBitmap() == bitmap; });
    if (holder == list.canvases.rend()) return;
    if ((*holder)->UnbindUnlessElsewhere()) continue;
    guard.unlock();
    std::this_thread::yield();
  }
}

void ReleaseIdleBitmapContexts() {
  ContextList& list = Contexts();
  const std::lock_guard guard(list.lock);
  for (std::size_t i = list.canvases.size(); i-- > 0;) {
    if (i >= list.canvases.size()) continue;
    TBitmapCanvas* canvas = list.canvases[i];
    // Trying instead of waiting leaves a canvas in the middle of drawing with its context.
    if (canvas->TryLock()) {
      canvas->UnbindContext();
      canvas->Unlock();
    }
  }
}

std::size_t BitmapContextCount() {
  ContextList& list = Contexts();
  const std::lock_guard guard(list.lock);
  return list.canvases.size();
}

}  // namespace imaging
