// The shared image of icons: a platform icon handle, the bytes of an .ico file, or both.
#pragma once

#include <memory>

#include "imaging/shared_image.h"
#include "imaging/size.h"
#include "imaging/stream.h"
#include "platform/gdi/types.h"

namespace imaging {

class TIconImage final : public TSharedImage {
 public:
  TIconImage() = default;
  ~TIconImage() override { DisposeHandle(); }

  gdi::HICON handle;
  std::unique_ptr<TMemoryStream> file_image;
  // The size of the icon built from file_image; (0, 0) until then, and for images begun as a handle.
  TSize size;

 protected:
  void DisposeHandle() override;
};

}  // namespace imaging
