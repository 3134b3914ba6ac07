// The zero-filled bytes of a bitmap's pixels. They come from calloc, which takes large blocks
// fresh from the system with their pages zeroed on first touch: a bitmap declared large costs
// nothing until its pixels are used.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "platform/gdi/types.h"

namespace gdi::detail {

class PixelStore {
 public:
  PixelStore() = default;
  explicit PixelStore(std::size_t size) : bytes_(Allocate(size)), size_(size) {}
  PixelStore(const PixelStore& other) : PixelStore(other.size_) {
    if (size_) std::memcpy(bytes_.get(), other.bytes_.get(), size_);
  }
  PixelStore& operator=(const PixelStore& other) {
    if (this != &other) *this = PixelStore(other);
    return *this;
  }
  PixelStore(PixelStore&& other) noexcept = default;
  PixelStore& operator=(PixelStore&& other) noexcept = default;

  BYTE* data() { return bytes_.get(); }
  const BYTE* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  BYTE& operator[](std::size_t i) { return bytes_[i]; }
  const BYTE& operator[](std::size_t i) const { return bytes_[i]; }

 private:
  struct Free {
    void operator()(BYTE* p) const { std::free(p); }
  };
  static BYTE* Allocate(std::size_t size) {
    if (size == 0) return nullptr;
    void* p = std::calloc(size, 1);
    if (!p) throw std::bad_alloc();
    return static_cast<BYTE*>(p);
  }

  std::unique_ptr<BYTE[], Free> bytes_;
  std::size_t size_ = 0;
};

}  // namespace gdi::detail
