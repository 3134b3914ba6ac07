// The simulated screen: its context, capabilities and metrics.
#include "platform/gdi/gdi.h"
#include "platform/gdi/object_table.h"

namespace gdi {
namespace {

// Made on the first call, so it is ready even for code that runs during static initialisation. The
// whole program shares this one instance, and nothing here locks it.
testing::Screen& screen() {
  static testing::Screen instance;
  return instance;
}

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int RC_BITBLT = 1;
constexpr int RC_DI_BITMAP = 0x0080;
constexpr int RC_DIBTODEV = 0x0200;
constexpr int RC_STRETCHBLT = 0x0800;

}  // namespace

namespace testing {
Screen GetScreen() { return screen(); }
// Contexts already open see the new depth too, because GetDeviceCaps reads the screen at each
// call; `available` is consulted only when GetDC is called.
void SetScreen(const Screen& s) { screen() = s; }
}  // namespace testing

namespace detail {
HDC NewContext(bool is_screen);
}

// The window is checked first, so a nonzero one gives ERROR_INVALID_HANDLE even while the screen
// is unavailable.
HDC GetDC(HWND window) {
  if (window.value != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return {};
  }
  if (!screen().available) {
    SetLastError(ERROR_DC_NOT_FOUND);
    return {};
  }
  return detail::NewContext(true);
}

// Only screen contexts are released here; a memory context is refused and stays alive, to be freed
// by DeleteDC.
int ReleaseDC(HWND, HDC dc) {
  auto* object = detail::Lookup<detail::DcObj>(dc.value);
  if (!object || !object->screen) {
    SetLastError(ERROR_DC_NOT_FOUND);
    return 0;
  }
  return DeleteDC(dc) ? 1 : 0;
}

int GetDeviceCaps(HDC dc, int index) {
  if (!detail::Lookup<detail::DcObj>(dc.value, ERROR_DC_NOT_FOUND)) return 0;
  int bits = screen().bits_per_pixel;
  // Three answers hang on this and must agree: 8 bits give 256 colours, a palette of 256 and
  // RC_PALETTE, while 32 bits give -1, 0 and no RC_PALETTE.
  bool palette_device = bits <= 8;
  switch (index) {
    case BITSPIXEL: return bits;
    case PLANES: return 1;
    case NUMCOLORS: return palette_device ? 1 << bits : -1;
    case SIZEPALETTE: return palette_device ? 1 << bits : 0;
    case RASTERCAPS:
      return RC_BITBLT | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | (palette_device ? RC_PALETTE : 0);
    case HORZRES: return kScreenWidth;
    case VERTRES: return kScreenHeight;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    default: return 0;
  }
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN: return kScreenWidth;
    case SM_CYSCREEN: return kScreenHeight;
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    default: return 0;
  }
}

COLORREF GetSysColor(int index) {
  switch (index) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_BTNFACE: return RGB(240, 240, 240);
    // Black is also the answer for COLOR_WINDOWTEXT, so a caller cannot tell an unknown index by
    // the result.
    default: return RGB(0, 0, 0);
  }
}

// `out` is left untouched on ERROR_REGION, but a memory context without a surface sets it to the
// empty rectangle and returns NULLREGION.
int GetClipBox(HDC dc, RECT& out) {
  auto* object = detail::Lookup<detail::DcObj>(dc.value, ERROR_DC_NOT_FOUND);
  if (!object) return ERROR_REGION;
  if (object->screen) {
    out = RECT{0, 0, kScreenWidth, kScreenHeight};
    return SIMPLEREGION;
  }
  const detail::BitmapObj* bitmap = detail::Surface(*object);
  out = bitmap ? RECT{0, 0, bitmap->width, bitmap->height} : RECT{};
  return bitmap ? SIMPLEREGION : NULLREGION;
}

}  // namespace gdi
