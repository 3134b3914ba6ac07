// The software graphics device: the operations the imaging layer draws and converts with.
//
// Every call checks its handles: a handle that is zero, stale, already deleted or of the wrong
// kind makes the call fail as the classic API does (a zero or false result) and sets the last
// error; it never touches memory it does not own. The device is used from one thread.
//
// The screen is a true-colour device (1 plane, 32 bits, no palette); screen-compatible bitmaps
// keep rows top row first as blue, green, red, alpha. Monochrome device-dependent bitmaps keep one
// bit a pixel, most significant bit first, rows padded to 2-byte words. DIB sections keep the
// stored row order with rows padded to 4-byte words.
#pragma once

#include <cstdint>
#include <span>

#include "platform/gdi/errors.h"
#include "platform/gdi/types.h"

namespace gdi {

// --- Objects ---------------------------------------------------------------------------------

HGDIOBJ GetStockObject(int which);
// Frees a bitmap, palette, brush, pen or font. Stock objects stay (true). An object that is
// still selected into a device context is refused (false, ERROR_BUSY).
BOOL DeleteObject(HGDIOBJ h);
BOOL UnrealizeObject(HGDIOBJ h);

// Bitmap description; returns the size of the classic record that was filled (kBitmapRecordSize
// or kDibSectionRecordSize), 0 on failure. A device-dependent bitmap fills only dsBm.
int GetObjectA(HGDIOBJ h, DIBSECTION& out);
int GetObjectA(HGDIOBJ h, BITMAP& out);
// Palette: its entry count; returns 2 (the size of the count), 0 on failure.
int GetObjectA(HPALETTE h, WORD& entries);

// --- Device contexts --------------------------------------------------------------------------

// The screen's context; GetDC of no window. Zero when the screen is unavailable.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
// A memory context compatible with the given one (or with the screen), holding a 1 x 1
// monochrome stock bitmap, the stock white brush, black pen, system font and default palette.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);

// Selects a bitmap (memory contexts only; a bitmap lives in one context at a time), brush, pen
// or font; returns what was selected before, zero on failure. Palettes go through SelectPalette.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ h);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL force_background);
UINT RealizePalette(HDC dc);

COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
int SetROP2(HDC dc, int mode);
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
// The bounds of the selected bitmap (a memory context) or of the screen.
int GetClipBox(HDC dc, RECT& out);
int GetDeviceCaps(HDC dc, int index);
HGDIOBJ GetCurrentObject(HDC dc, int kind);
constexpr int OBJ_PEN = 1;
constexpr int OBJ_BRUSH = 2;
constexpr int OBJ_PAL = 5;
constexpr int OBJ_FONT = 6;
constexpr int OBJ_BITMAP = 7;

int GetSystemMetrics(int index);
// The desktop's colour for a COLOR_ index; black for an index the device does not know.
COLORREF GetSysColor(int index);

// --- Bitmaps ----------------------------------------------------------------------------------

// A device-dependent bitmap; 1 plane of 1 bit (monochrome) or 32 bits (screen-compatible).
// `bits`, when given, holds rows in the device-dependent layout and must cover the bitmap.
// A width or height of 0 gives the stock 1 x 1 monochrome bitmap.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel,
                     std::span<const BYTE> bits = {});
// Same format as the context's: the screen (and a context holding a 32-bit bitmap) gives
// 32 bits, a memory context holding a monochrome bitmap gives a monochrome bitmap.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// A device-dependent bitmap compatible with the context, from DIB rows when `init` holds
// CBM_INIT. `bits` must cover the rows that `header` implies.
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER& header, DWORD init, std::span<const BYTE> bits,
                       const BITMAPINFO& info, UINT usage);
// A DIB section of 1, 4, 8, 16, 24 or 32 bits with its colour table (BI_RGB, or BI_BITFIELDS
// for 16 and 32 bits). `bits` receives the address of the zero-filled pixel store.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO& info, UINT usage, BYTE** bits, HANDLE section = {},
                         DWORD offset = 0);
// Copies up to `out.size()` bytes of the bitmap's rows as it stores them; returns the count.
LONG GetBitmapBits(HBITMAP bitmap, std::span<BYTE> out);
// Reads rows [start, start + lines) of the bitmap as a DIB described by `info` (1, 4, 8, 24 or
// 32 bits, BI_RGB; 32 bits also BI_BITFIELDS) and fills its colour table. A DIB section read at
// its own depth (and a monochrome bitmap read at 1 bit) keeps its table and indexes; otherwise
// the table is the palette selected in `dc`, or without one the device's defaults (black and
// white; the 16 colours; the halftone colours), and pixels map to the nearest table colour.
// Returns the number of lines copied, 0 on failure. `bits` must hold the rows asked for.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, std::span<BYTE> bits, BITMAPINFO& info,
              UINT usage);
// The colour table of the DIB section selected into `dc`; returns the number of entries copied.
UINT GetDIBColorTable(HDC dc, UINT start, std::span<RGBQUAD> out);

// --- Palettes ---------------------------------------------------------------------------------

HPALETTE CreatePalette(const LOGPALETTE& palette);
// A new 256-entry palette of the device's halftone colours.
HPALETTE CreateHalftonePalette(HDC dc);
// Copies entries from `start`; with an empty `out`, returns the palette's entry count.
UINT GetPaletteEntries(HPALETTE palette, UINT start, std::span<PALETTEENTRY> out);

// --- Brushes and drawing ----------------------------------------------------------------------

HBRUSH CreateBrushIndirect(const LOGBRUSH& brush);
HBRUSH CreateSolidBrush(COLORREF color);
HPEN CreatePen(int style, int width, COLORREF color);
// The device draws no text; a font object only carries its description.
HFONT CreateFontIndirect(const LOGFONT& font);
// Fills [left, right) x [top, bottom), clipped to the context's surface.
int FillRect(HDC dc, const RECT& rect, HBRUSH brush);
// Copies with stretching; the default stretch mode (BLACKONWHITE) ANDs the pixels it drops.
// Monochrome to colour takes the destination's text colour for 0 bits and its background colour
// for 1 bits; colour to monochrome gives 1 where the pixel is the source's background colour.
// On a destination with a colour table the raster operation works on the indexes.
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int src_x, int src_y, int src_width,
                int src_height, DWORD rop);
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int src_x, int src_y, DWORD rop);

// --- Icons ------------------------------------------------------------------------------------

// An icon from device-dependent rows: a mask of 1 bit (rows padded to 2 bytes) and a colour image
// of 1 bit (a monochrome icon: the mask becomes a double-height AND/XOR bitmap and there is no
// colour bitmap) or 32 bits (blue, green, red, alpha).
HICON CreateIcon(HINSTANCE instance, int width, int height, BYTE planes, BYTE bits_per_pixel,
                 std::span<const BYTE> and_bits, std::span<const BYTE> xor_bits);
// An icon straight from DIB rows at their own size: the colour rows as `info` describes them become
// its screen-compatible colour bitmap, as CreateDIBitmap on the screen makes it, and `mask_rows`,
// 1-bit rows of the same size and order (0 black, 1 white), its mask, as CreateDIBitmap on a memory
// context makes it. Fails (zero) as those calls would.
HICON CreateIconFromDIB(const BITMAPINFO& info, std::span<const BYTE> color_rows, std::span<const BYTE> mask_rows);
// Refuses the shared icons that LoadIconA hands out (they are never freed).
BOOL DestroyIcon(HICON icon);
// New copies of the icon's bitmaps, owned by the caller: a monochrome mask (double height and no
// colour bitmap for a monochrome icon) and a screen-compatible colour bitmap.
BOOL GetIconInfo(HICON icon, ICONINFO& out);
// With DI_NORMAL: alpha-blends a 32-bit colour image that has any non-zero alpha; otherwise ANDs
// the mask and then XORs the image (on the indexes of a destination with a colour table). A
// width or height of 0 draws at the icon's own size. Clipped to the destination surface.
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT step, HBRUSH flicker_free,
                UINT flags);
// The shared application icon (IDI_APPLICATION with no module): made once, never freed.
HICON LoadIconA(HINSTANCE instance, std::uintptr_t id);

}  // namespace gdi
