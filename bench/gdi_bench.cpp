// The device's share of one conversion: fill the 8-bit template, draw a 32 x 32 icon into it, and
// the 4-bit read an icon file is written from.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/gdi/gdi.h"

namespace {

using namespace gdi;

struct Template {
  HBITMAP dib;
  HDC dc = CreateCompatibleDC({});
  HGDIOBJ previous;
  Template() {
    BITMAPINFO info;
    info.bmiHeader = {40, 32, 32, 1, 8, BI_RGB, 1024, 0, 0, 256, 0};
    for (int i = 0; i < 256; ++i) info.bmiColors[i] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i * 7), 0};
    info.bmiColors[255] = RGBQUAD{255, 255, 255, 0};
    BYTE* bits = nullptr;
    dib = CreateDIBSection({}, info, DIB_RGB_COLORS, &bits);
    previous = SelectObject(dc, dib);
  }
  ~Template() {
    SelectObject(dc, previous);
    DeleteObject(dib);
    DeleteDC(dc);
  }
};

// `colors` distinct colours in bands; no alpha, so the mask and image are combined.
HICON BandedIcon(int colors) {
  std::vector<BYTE> mask(4 * 32, 0), color(32 * 32 * 4, 0);
  for (int i = 0; i < 32 * 32; ++i) {
    int band = i * colors / (32 * 32);
    color[4 * i] = BYTE(band * 37);
    color[4 * i + 1] = BYTE(band * 91);
    color[4 * i + 2] = BYTE(band * 53);
  }
  return CreateIcon({}, 32, 32, 1, 32, mask, color);
}

void BM_FillAndDrawIntoTemplate(benchmark::State& state) {
  Template t;
  HICON icon = BandedIcon(int(state.range(0)));
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  for (auto _ : state) {
    FillRect(t.dc, RECT{0, 0, 32, 32}, white);
    DrawIconEx(t.dc, 0, 0, icon, 0, 0, 0, {}, DI_NORMAL);
  }
  DeleteObject(white);
  DestroyIcon(icon);
}
BENCHMARK(BM_FillAndDrawIntoTemplate)->Arg(16)->Arg(1024);

void BM_FourBitRead(benchmark::State& state) {
  HICON icon = BandedIcon(1024);
  ICONINFO info;
  GetIconInfo(icon, info);
  HDC dc = CreateCompatibleDC({});
  std::vector<BYTE> bits(16 * 32);
  BITMAPINFO header;
  for (auto _ : state) {
    header.bmiHeader = {40, 32, 32, 1, 4, BI_RGB, 512, 0, 0, 16, 0};
    benchmark::DoNotOptimize(GetDIBits(dc, info.hbmColor, 0, 32, bits, header, DIB_RGB_COLORS));
  }
  DeleteDC(dc);
  DeleteObject(info.hbmMask);
  DeleteObject(info.hbmColor);
  DestroyIcon(icon);
}
BENCHMARK(BM_FourBitRead);

}  // namespace
