// The drawing surface: a device context and the state of what is selected into it.
#pragma once

#include <cstdint>
#include <utility>

#include "imaging/persistent.h"
#include "platform/gdi/types.h"

namespace imaging {

// Which parts of the canvas are valid; a set flag means the object is selected into the context.
using TCanvasState = std::uint8_t;
inline constexpr TCanvasState kContextValid = 1 << 0;
inline constexpr TCanvasState kFontValid = 1 << 1;
inline constexpr TCanvasState kPenValid = 1 << 2;
inline constexpr TCanvasState kBrushValid = 1 << 3;

class TCanvas : public TPersistent {
 public:
  TCanvas() = default;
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

 protected:
  // Where a canvas that binds its own context makes it; this one has none of its own.
  virtual void MakeContext();

 private:
  // Puts the stock objects back in place of what the canvas selected.
  void DeselectHandles();

  gdi::HDC context;
  TCanvasState state = 0;
  TNotifyEvent after_change;
  TNotifyEvent before_change;
};

}  // namespace imaging
