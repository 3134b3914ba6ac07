// Reading a bitmap's pixels in device-independent form.
#include <algorithm>
#include <cstring>

#include "platform/gdi/colors.h"
#include "platform/gdi/dib_layout.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/pixel_format.h"
#include "platform/gdi/small_table_match.h"

namespace gdi {
using namespace detail;

namespace {

// The table a read to `bpp` bits fills: the source's own when the depths agree, else the
// context's palette, else the device's defaults.
std::vector<RGBQUAD> TableFor(const BitmapObj& source, const DcObj& dc, int bpp, bool& direct) {
  // The number of indexes the depth can hold, 16 for 4 bits. The table is cut or filled up to this
  // size with zero entries, which are black.
  std::size_t full = std::size_t{1} << bpp;
  direct = false;
  if (source.is_dib && source.bpp == bpp) {
    // `direct` tells the caller that the source's indexes already fit this table, so the rows can
    // be copied without matching colours.
    direct = true;
    std::vector<RGBQUAD> table = source.table;
    table.resize(full);
    return table;
  }
  if (source.monochrome_ddb() && bpp == 1) {
    direct = true;
    return {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
  }
  std::vector<RGBQUAD> table;
  Object* palette = Find(dc.palette);
  // A stock palette counts as none selected, so the device's defaults apply. A palette of 20
  // entries loses its last four in a 4-bit read and gains 236 black ones in an 8-bit read.
  if (palette && !palette->stock) {
    for (const auto& entry : std::get<PaletteObj>(palette->data).entries) table.push_back(QuadOf(entry));
  } else if (bpp == 1) {
    table = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
  } else if (bpp == 4) {
    table.assign(Vga16Colors().begin(), Vga16Colors().end());
  } else {
    for (const auto& entry : HalftoneColors()) table.push_back(QuadOf(entry));
  }
  table.resize(full);
  return table;
}

}  // namespace

int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, std::span<BYTE> bits, BITMAPINFO& info,
              UINT usage) {
  auto* context = Lookup<DcObj>(dc.value, ERROR_DC_NOT_FOUND);
  if (!context) return 0;
  auto* source = Lookup<BitmapObj>(bitmap.value);
  if (!source) return 0;
  BITMAPINFOHEADER& h = info.bmiHeader;
  bool bitfields = h.biCompression == BI_BITFIELDS;
  bool supported = h.biBitCount == 1 || h.biBitCount == 4 || h.biBitCount == 8 || h.biBitCount == 24 ||
                   h.biBitCount == 32;
  if (usage != DIB_RGB_COLORS || !supported || (bitfields && h.biBitCount != 32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // ParseDib takes bit-field masks from bmiColors, which this call fills rather than reads.
  // Parsing a copy marked BI_RGB checks the size and depth without them.
  BITMAPINFO plain;
  plain.bmiHeader = h;
  plain.bmiHeader.biCompression = BI_RGB;
  auto layout = ParseDib(plain);
  if (!layout) return 0;
  if (start >= UINT(layout->height)) return 0;
  // `start` is below the height here, so the subtraction can't wrap: height 10, start 8 and 5
  // lines asked for give 2.
  UINT copied = std::min(lines, UINT(layout->height) - start);
  if (copied == 0 || bits.size() < std::size_t(copied) * std::size_t(layout->stride)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }

  // Describes only the format of the result, for FromArgbRow to convert to; its pixels go straight
  // into `bits`.
  BitmapObj out;
  out.is_dib = true;
  out.bpp = layout->bpp;
  SetPixelMasks(out, false, {});
  bool direct = false;
  if (out.bpp <= 8) {
    std::vector<RGBQUAD> table = TableFor(*source, *context, out.bpp, direct);
    // The caller receives the full table, but the matching below sees just the first
    // layout->colors entries. With biClrUsed 10 at 4 bits, 16 entries are written and matched
    // pixels use indexes 0 to 9.
    std::copy(table.begin(), table.end(), info.bmiColors.begin());
    table.resize(std::size_t(layout->colors));
    out.table = std::move(table);
  } else if (bitfields) {
    info.bmiColors[0] = RGBQUAD{0x00, 0x00, 0xFF, 0x00};  // red mask 0x00FF0000
    info.bmiColors[1] = RGBQUAD{0x00, 0xFF, 0x00, 0x00};
    info.bmiColors[2] = RGBQUAD{0xFF, 0x00, 0x00, 0x00};
  }

  int width = std::min(layout->width, source->width);
  // The 16 standard colours from rows of blue, green, red (and alpha): straight to packed indexes.
  const bool bgr = source->bpp == 24 || PlainBgra(*source);
  const int step = source->bpp / 8;
  const SmallTableMatcher* standard = nullptr;
  // Tested after the table was cut to biClrUsed, because a shorter table or a selected palette can
  // need different indexes.
  if (!direct && out.bpp == 4 && bgr && StandardColorsMatcher().SameTable(out.table))
    standard = &StandardColorsMatcher();
  // A read at the source's own depth copies the row's bytes, its last one cut to the width.
  const std::size_t whole_bytes = std::size_t(width) * std::size_t(out.bpp) / 8;
  // At 1 bit and width 13 there is one whole byte and 5 tail bits; 0xFF00 >> 5 is 0x7F8, whose low
  // byte 0xF8 keeps the top five pixels.
  const int tail_bits = int(std::size_t(width) * std::size_t(out.bpp) % 8);
  std::vector<Pixel> line(standard || direct ? 0 : static_cast<std::size_t>(width));
  for (UINT i = 0; i < copied; ++i) {
    BYTE* row = bits.data() + std::size_t(i) * std::size_t(layout->stride);
    // Clearing first leaves zeros in the padding, in columns past the source's width and in rows
    // past its height, which are skipped below but still counted in the result.
    std::memset(row, 0, std::size_t(layout->stride));
    int scan = int(start + i);
    // `scan` counts rows in stored order and y from the top. A bottom-up read of height 12 from a
    // bitmap 10 high starts at y 11 and 10, so its first two rows stay zero.
    int y = layout->top_down ? scan : layout->height - 1 - scan;
    if (y >= source->height) continue;
    if (standard) {
      standard->MatchRow4(source->row(y), step, width, row);
      continue;
    }
    if (direct) {
      const BYTE* from = source->row(y);
      std::memcpy(row, from, whole_bytes);
      if (tail_bits) row[whole_bytes] = BYTE(from[whole_bytes] & (0xFF00u >> tail_bits));
      continue;
    }
    // The general route: unpack the stored values, turn them into colours by the source's format,
    // then into indexes or pixels of the result's, and pack those.
    ReadRow(source->bpp, source->row(y), 0, width, line.data());
    ToArgbRow(*source, line.data(), width);
    FromArgbRow(out, line.data(), width);
    WriteRow(out.bpp, row, 0, width, line.data());
  }
  return int(copied);
}

}  // namespace gdi
