// Icon handles, drawing surfaces and files for the icon tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "imaging/canvas.h"
#include "imaging/gdi_handles.h"
#include "imaging/icon.h"
#include "imaging/stream.h"
#include "platform/gdi/gdi.h"
#include "tests/imaging/ico_builder.h"

namespace imaging_test {

using ColorAt = std::function<gdi::COLORREF(int x, int y)>;
using MaskAt = std::function<bool(int x, int y)>;

// The predicate answers whether a pixel is transparent, so false everywhere means a fully opaque
// icon.
inline MaskAt Opaque() {
  return [](int, int) { return false; };
}

// A 32-bit icon (alpha 0, so it draws with AND and XOR) of the given colours and transparent pixels.
inline imaging::OwnedIcon MakeIcon(int width, int height, const ColorAt& color, const MaskAt& transparent = Opaque()) {
  // Mask rows are padded to 16 bits: width 16 gives (31 / 16) * 2 = 2 bytes, width 17 gives (32 /
  // 16) * 2 = 4.
  const int mask_row = ((width + 15) / 16) * 2;
  Bytes mask(static_cast<std::size_t>(mask_row * height));
  Bytes colors;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The leftmost pixel is the high bit. For x = 10 this sets 0x80 >> 2 = 0x20 in the row's
      // second byte; the mask starts zeroed, so opaque pixels need no write.
      if (transparent(x, y)) mask[static_cast<std::size_t>(y * mask_row + x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      const gdi::COLORREF c = color(x, y);
      colors.insert(colors.end(), {gdi::GetBValue(c), gdi::GetGValue(c), gdi::GetRValue(c), 0});
    }
  }
  return imaging::OwnedIcon(gdi::CreateIcon(gdi::HINSTANCE{}, width, height, 1, 32, mask, colors));
}

inline imaging::OwnedIcon SolidIcon(int width, int height, gdi::COLORREF color) {
  return MakeIcon(width, height, [color](int, int) { return color; });
}

// What an icon handle holds, read back through its bitmaps.
struct IconPixels {
  int width = 0;
  int height = 0;
  std::vector<gdi::COLORREF> color;
  std::vector<bool> mask;
  // Both lists are row by row from the top, so x and y must lie within width and height.
  gdi::COLORREF At(int x, int y) const { return color[static_cast<std::size_t>(y * width + x)]; }
  bool Transparent(int x, int y) const { return mask[static_cast<std::size_t>(y * width + x)]; }
};

inline IconPixels ReadIcon(gdi::HICON icon) {
  IconPixels out;
  gdi::ICONINFO info{};
  EXPECT_TRUE(gdi::GetIconInfo(icon, info));
  // GetIconInfo hands the caller new bitmaps, which these owners delete on return; the icon itself
  // stays with the caller.
  const imaging::OwnedBitmap mask(info.hbmMask);
  const imaging::OwnedBitmap color(info.hbmColor);
  gdi::BITMAP bm{};
  gdi::GetObjectA(color.get(), bm);
  // The size is taken from the colour bitmap because a mask may be taller than the icon. The icon
  // must therefore have a colour bitmap, and one of 32 bits a pixel, as the step of 4 below
  // assumes.
  out.width = bm.bmWidth;
  out.height = bm.bmHeight;
  Bytes color_bits(static_cast<std::size_t>(bm.bmWidthBytes * bm.bmHeight));
  gdi::GetBitmapBits(color.get(), color_bits);
  // The mask has its own row length, which must not be mixed up with the colour one: at width 32 a
  // colour row takes 128 bytes, a mask row 4.
  gdi::BITMAP mbm{};
  gdi::GetObjectA(mask.get(), mbm);
  Bytes mask_bits(static_cast<std::size_t>(mbm.bmWidthBytes * mbm.bmHeight));
  gdi::GetBitmapBits(mask.get(), mask_bits);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const std::size_t at = static_cast<std::size_t>(y * bm.bmWidthBytes + x * 4);
      // Bytes are stored blue, green, red, so they are taken in reverse for RGB.
      out.color.push_back(gdi::RGB(color_bits[at + 2], color_bits[at + 1], color_bits[at]));
      out.mask.push_back((mask_bits[static_cast<std::size_t>(y * mbm.bmWidthBytes + x / 8)] & (0x80 >> (x % 8))) != 0);
    }
  }
  return out;
}

// A screen-compatible bitmap in a memory context, filled with one colour, with a canvas on it.
class Surface {
 public:
  Surface(int width, int height, gdi::COLORREF fill) : width_(width), height_(height) {
    Bytes bits;
    for (int i = 0; i < width * height; ++i) bits.insert(bits.end(), {gdi::GetBValue(fill), gdi::GetGValue(fill), gdi::GetRValue(fill), 0});
    bitmap_.reset(gdi::CreateBitmap(width, height, 1, 32, bits));
    // The bitmap must exist before it can be selected, which is why the selection is an optional
    // filled here and not in the initializer list.
    selected_.emplace(dc_.get(), bitmap_.get());
    canvas.SetHandle(dc_.get());
  }
  // Detaches the canvas while the context still exists; canvas is declared first and so is
  // destroyed last, after dc_ is gone.
  ~Surface() { canvas.SetHandle({}); }

  // Copies the whole bitmap for each call, so Pixels on a 32 by 32 surface makes 1024 copies of
  // 4096 bytes; keep surfaces small.
  gdi::COLORREF Pixel(int x, int y) const {
    Bytes bits(static_cast<std::size_t>(width_ * height_ * 4));
    gdi::GetBitmapBits(bitmap_.get(), bits);
    const std::size_t at = static_cast<std::size_t>((y * width_ + x) * 4);
    return gdi::RGB(bits[at + 2], bits[at + 1], bits[at]);
  }
  // Every pixel, row by row.
  std::vector<gdi::COLORREF> Pixels() const {
    std::vector<gdi::COLORREF> out;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) out.push_back(Pixel(x, y));
    return out;
  }

  imaging::TCanvas canvas;

 private:
  int width_;
  int height_;
  imaging::MemoryDC dc_{gdi::CreateCompatibleDC(gdi::HDC{})};
  imaging::OwnedBitmap bitmap_;
  // Must stay the last member: destruction runs in reverse, so the selection ends before the
  // bitmap and the context are deleted.
  std::optional<imaging::SelectedObject> selected_;
};

inline Bytes StreamBytes(imaging::TMemoryStream& stream) {
  return Bytes(stream.Data().begin(), stream.Data().end());
}

inline Bytes Written(imaging::TIcon& icon) {
  imaging::TMemoryStream out;
  icon.WriteToStream(out);
  return StreamBytes(out);
}

inline void Read(imaging::TIcon& icon, const Bytes& bytes) {
  imaging::TMemoryStream in(bytes);
  icon.ReadFromStream(in);
}

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "imaging-test-XXXXXX").string();
    // mkdtemp writes the name it chose over the X letters, so it needs a writable string and not a
    // literal.
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy would remove the folder while the other object still uses it.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Only joins the names; nothing is created, so tests also use it for paths that must not exist.
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as empty, so absence has to be tested with exists.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace imaging_test
