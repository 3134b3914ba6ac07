// The drawing surface: a device context, the font, pen and brush selected into it, and the
// operations that draw graphics on it.
#pragma once

#include <cstdint>
#include <mutex>
#include <utility>

#include "imaging/graphics_objects.h"
#include "imaging/persistent.h"
#include "platform/gdi/types.h"

namespace imaging {

class TGraphic;

// Which parts of the canvas are valid; a set flag means the object is selected into the context.
using TCanvasState = std::uint8_t;
inline constexpr TCanvasState kContextValid = 1 << 0;
inline constexpr TCanvasState kFontValid = 1 << 1;
inline constexpr TCanvasState kPenValid = 1 << 2;
inline constexpr TCanvasState kBrushValid = 1 << 3;
inline constexpr TCanvasState kAllValid = kContextValid | kFontValid | kPenValid | kBrushValid;

class TCanvas : public TPersistent {
 public:
  // Every canvas is in the process-wide list of canvases for its whole life.
  TCanvas();
  // Gives the context up; the canvas never owns the context it was given.
  ~TCanvas() override;

  std::string_view ClassName() const override { return "TCanvas"; }

  virtual void AfterChange();
  virtual void BeforeChange();

  // Makes the asked-for parts valid; fails with EInvalidOperation "Canvas does not allow
  // drawing" when no context can be had.
  void EnsureState(TCanvasState flags);
  TCanvasState State() const { return state; }

  // The context, made first when there is none.
  gdi::HDC Handle();
  // Draws on `dc` from now on (none: no context); the previous context is given up.
  void SetHandle(gdi::HDC dc);

  void SetOnChange(TNotifyEvent hook) { after_change = std::move(hook); }
  void SetOnChanging(TNotifyEvent hook) { before_change = std::move(hook); }

  TFont& Font() { return font; }
  TPen& Pen() { return pen; }
  TBrush& Brush() { return brush; }
  gdi::POINT PenPos() const { return pen_pos; }
  void SetPenPos(gdi::POINT position) { pen_pos = position; }
  gdi::DWORD CopyMode() const { return copy_mode; }
  void SetCopyMode(gdi::DWORD rop) { copy_mode = rop; }

  // The clipping box of the context.
  gdi::RECT ClipBounds();
  // Fills with the brush.
  void FillArea(const gdi::RECT& rect);
  // At (x, y) at the graphic's own size, on the brush colour as background and the font colour
  // as text colour. An absent or empty graphic draws nothing and calls no hook.
  void DrawGraphic(int x, int y, TGraphic* graphic);
  // Into `rect`, with font, pen and brush selected.
  void StretchGraphic(const gdi::RECT& rect, TGraphic* graphic);

  // A recursive lock of this canvas; TryLock takes it only when nobody holds it.
  void Lock();
  void Unlock();
  bool TryLock();
  int LockCount() const;

 protected:
  // Takes the lock unless another thread holds it, without waiting: how a walker of a list of
  // canvases, holding the list's lock, takes a canvas's (the other order is the canvas's first).
  bool TryLockUnlessElsewhere();
  // Where a canvas that binds its own context makes it; this one has none of its own.
  virtual void MakeContext();

 private:
  friend void NotifySystemColorsChanged();

  // Puts the stock objects back in place of what the canvas selected.
  void DeselectHandles();
  void FontChanged();
  void PenChanged();
  void BrushChanged();

  gdi::HDC context;
  TCanvasState state = 0;
  TFont font;
  TPen pen;
  TBrush brush;
  gdi::POINT pen_pos;
  gdi::DWORD copy_mode = gdi::SRCCOPY;
  TNotifyEvent after_change;
  TNotifyEvent before_change;
  std::recursive_mutex lock;
  int lock_count = 0;  // guarded by the process-wide counter lock
};

// The desktop's colours changed: every canvas gives up its font, pen and brush, and they are made
// again, with the new colours, by the next operation that needs them.
void NotifySystemColorsChanged();

}  // namespace imaging
