// The reference-counted image record that graphics copied from one another share.
#pragma once

#include <cstdint>

namespace imaging {

class TSharedImage {
 public:
  TSharedImage() = default;
  TSharedImage(const TSharedImage&) = delete;
  TSharedImage& operator=(const TSharedImage&) = delete;
  virtual ~TSharedImage() = default;

  void AddReference() { ++ref_count; }
  // Static so that it can be called on none, which it ignores. At zero the image frees its
  // handles and is destroyed.
  static void DropReference(TSharedImage* image);

  std::int32_t RefCount() const { return ref_count; }

 protected:
  virtual void DisposeHandle() = 0;

 private:
  std::int32_t ref_count = 0;
};

}  // namespace imaging
