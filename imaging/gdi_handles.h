// Owners of gdi handles: each frees its handle the way the device wants it freed.
#pragma once

#include <utility>

#include "platform/gdi/gdi.h"

namespace imaging {

// Move-only owner of one handle. The freeing function is a template argument, so an owner stores
// nothing but the handle. A zero handle means that nothing is owned, and Free is not called for
// it.
template <class Handle, void (*Free)(Handle)>
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(Handle handle) : handle_(handle) {}
  ~UniqueHandle() { reset(); }
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  Handle get() const { return handle_; }
  explicit operator bool() const { return static_cast<bool>(handle_); }
  // Gives up ownership without freeing: the caller must free the handle or pass it to another
  // owner.
  Handle release() { return std::exchange(handle_, Handle{}); }
  // The new handle is stored before the old one is freed, so the owner never points at a freed
  // handle. `handle` must not be the one already held, which would be freed and kept.
  void reset(Handle handle = {}) {
    Handle old = std::exchange(handle_, handle);
    if (old) Free(old);
  }

 private:
  Handle handle_{};
};

namespace detail {
inline void DeleteBitmap(gdi::HBITMAP bitmap) { gdi::DeleteObject(bitmap); }
inline void DestroyIconHandle(gdi::HICON icon) { gdi::DestroyIcon(icon); }
inline void DeleteMemoryDC(gdi::HDC dc) { gdi::DeleteDC(dc); }
// Serves the handle kinds that DeleteObject frees; each instance has the exact signature that
// UniqueHandle's Free parameter asks for.
template <class Handle>
void DeleteGdiObject(Handle object) {
  gdi::DeleteObject(object);
}
}  // namespace detail

using OwnedBitmap = UniqueHandle<gdi::HBITMAP, &detail::DeleteBitmap>;
using OwnedPalette = UniqueHandle<gdi::HPALETTE, &detail::DeleteGdiObject<gdi::HPALETTE>>;
using OwnedBrush = UniqueHandle<gdi::HBRUSH, &detail::DeleteGdiObject<gdi::HBRUSH>>;
using OwnedPen = UniqueHandle<gdi::HPEN, &detail::DeleteGdiObject<gdi::HPEN>>;
using OwnedFont = UniqueHandle<gdi::HFONT, &detail::DeleteGdiObject<gdi::HFONT>>;
using OwnedIcon = UniqueHandle<gdi::HICON, &detail::DestroyIconHandle>;
// A memory context from CreateCompatibleDC.
using MemoryDC = UniqueHandle<gdi::HDC, &detail::DeleteMemoryDC>;

// The screen's context, released with ReleaseDC. Zero when the screen is unavailable.
class ScreenDC {
 public:
  ScreenDC() : dc_(gdi::GetDC(gdi::HWND{})) {}
  // A context from GetDC goes back through ReleaseDC with the same window, so MemoryDC, which
  // calls DeleteDC, must not hold it.
  ~ScreenDC() {
    if (dc_) gdi::ReleaseDC(gdi::HWND{}, dc_);
  }
  ScreenDC(const ScreenDC&) = delete;
  ScreenDC& operator=(const ScreenDC&) = delete;

  gdi::HDC get() const { return dc_; }
  explicit operator bool() const { return static_cast<bool>(dc_); }

 private:
  gdi::HDC dc_;
};

// Selects an object into a context and puts the previous one back.
class SelectedObject {
 public:
  // Declare this after the owners of the context and the object: locals are destroyed in reverse
  // order, so the object is deselected before it is deleted, as GDI requires.
  SelectedObject(gdi::HDC dc, gdi::HGDIOBJ object) : dc_(dc), previous_(gdi::SelectObject(dc, object)) {}
  ~SelectedObject() {
    // Zero means that the selection failed, so there is nothing to put back.
    if (previous_) gdi::SelectObject(dc_, previous_);
  }
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;

  explicit operator bool() const { return static_cast<bool>(previous_); }

 private:
  gdi::HDC dc_;
  gdi::HGDIOBJ previous_;
};

// Selects a palette into a context and puts the previous one back the same way.
class SelectedPalette {
 public:
  // Only selects the palette; mapping its colours to the device takes a separate RealizePalette.
  SelectedPalette(gdi::HDC dc, gdi::HPALETTE palette, bool force_background)
      : dc_(dc), force_background_(force_background),
        previous_(gdi::SelectPalette(dc, palette, force_background ? 1 : 0)) {}
  ~SelectedPalette() {
    if (previous_) gdi::SelectPalette(dc_, previous_, force_background_ ? 1 : 0);
  }
  SelectedPalette(const SelectedPalette&) = delete;
  SelectedPalette& operator=(const SelectedPalette&) = delete;

  explicit operator bool() const { return static_cast<bool>(previous_); }

 private:
  gdi::HDC dc_;
  bool force_background_;
  gdi::HPALETTE previous_;
};

}  // namespace imaging
