// Reading extracted icons back, and owning them, for the extractor's tests.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/extract/extract.h"
#include "platform/extract/testing.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/testing.h"
#include "tests/platform/extract/program_builders.h"

namespace extract_test {

class IconOwner {
 public:
  explicit IconOwner(gdi::HICON h = {}) : h_(h) {}
  ~IconOwner() {
    if (h_) gdi::DestroyIcon(h_);
  }
  IconOwner(IconOwner&& other) noexcept : h_(std::exchange(other.h_, gdi::HICON{})) {}
  IconOwner(const IconOwner&) = delete;
  IconOwner& operator=(const IconOwner&) = delete;
  gdi::HICON get() const { return h_; }
  explicit operator bool() const { return bool(h_); }

 private:
  gdi::HICON h_;
};

// An icon's pixels as the device keeps them: 0xAARRGGBB colours and mask bits (true: transparent),
// top row first.
struct IconPixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> color;
  std::vector<bool> mask;
  std::uint32_t At(int x, int y) const { return color.at(std::size_t(y) * width + x); }
  bool Masked(int x, int y) const { return mask.at(std::size_t(y) * width + x); }
};

inline IconPixels ReadIcon(gdi::HICON icon) {
  IconPixels out;
  gdi::ICONINFO info;
  if (!gdi::GetIconInfo(icon, info)) return out;
  gdi::BITMAP bitmap;
  if (info.hbmColor && gdi::GetObjectA(info.hbmColor, bitmap)) {
    out.width = bitmap.bmWidth;
    out.height = bitmap.bmHeight;
    std::vector<std::uint8_t> bits(std::size_t(bitmap.bmWidthBytes) * bitmap.bmHeight);
    gdi::GetBitmapBits(info.hbmColor, bits);
    for (std::size_t i = 0; i + 3 < bits.size(); i += 4)
      out.color.push_back(Argb(bits[i + 3], bits[i + 2], bits[i + 1], bits[i]));
    gdi::BITMAP mask;
    gdi::GetObjectA(info.hbmMask, mask);
    std::vector<std::uint8_t> mask_bits(std::size_t(mask.bmWidthBytes) * mask.bmHeight);
    gdi::GetBitmapBits(info.hbmMask, mask_bits);
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x)
        out.mask.push_back((mask_bits[std::size_t(y) * mask.bmWidthBytes + x / 8] >> (7 - x % 8)) & 1);
  }
  gdi::DeleteObject(info.hbmMask);
  if (info.hbmColor) gdi::DeleteObject(info.hbmColor);
  return out;
}

// A copy of the bytes in a buffer of exactly their size, so that the sanitizer sees any read past them.
class ExactBytes {
 public:
  explicit ExactBytes(const Bytes& bytes) : size_(bytes.size()), data_(new std::uint8_t[bytes.size() ? bytes.size() : 1]) {
    if (size_) std::memcpy(data_.get(), bytes.data(), size_);
  }
  std::span<const std::uint8_t> span() const { return {data_.get(), size_}; }

 private:
  std::size_t size_;
  std::unique_ptr<std::uint8_t[]> data_;
};

// Count and every icon of a file image.
struct Extracted {
  unsigned count = 0;
  std::vector<IconOwner> icons;
};

inline Extracted ExtractAll(const Bytes& bytes) {
  const ExactBytes exact(bytes);
  const extract::MemoryFile file(exact.span());
  Extracted out;
  out.count = file.Count();
  for (unsigned i = 0; i < out.count; ++i) out.icons.emplace_back(file.Extract(i));
  return out;
}

// The icon's colour where the whole icon is one colour, 0 when it is not.
inline std::uint32_t UniformColor(const IconPixels& pixels) {
  if (pixels.color.empty()) return 0;
  for (std::uint32_t c : pixels.color)
    if (c != pixels.color[0]) return 0;
  return pixels.color[0];
}

inline std::uint32_t IconColor(gdi::HICON icon) { return UniformColor(ReadIcon(icon)); }

// Tests of files on disk: a fresh folder each, and the extractor's memory of the last file
// forgotten before and after.
class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "extract_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    extract::testing::ForgetLastFile();
  }
  void TearDown() override {
    extract::testing::ForgetLastFile();
    std::filesystem::remove_all(dir_);
  }

  std::string Write(const std::string& name, const Bytes& bytes) const {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()),
                                                                   std::streamsize(bytes.size()));
    return path;
  }

  std::filesystem::path dir_;
};

}  // namespace extract_test
