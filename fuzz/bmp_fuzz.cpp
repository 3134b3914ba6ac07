// Reads arbitrary bytes as a .bmp file, draws on the bitmap and writes it back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/bitmap.h"
#include "imaging/bitmap_canvas.h"
#include "imaging/exception.h"
#include "imaging/stream.h"
#include "platform/gdi/testing.h"

namespace {

// Huge (but valid) images only slow the search down; the reading of them has been done.
constexpr std::uint32_t kLargestRoundTrip = 16u << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::size_t live = gdi::testing::LiveObjects();
  {
    imaging::TMemoryStream input(std::vector<std::uint8_t>(data, data + size));
    imaging::TBitmap bitmap;
    try {
      bitmap.ReadFromStream(input);
      if (bitmap.Image().dib.dsBmih.biSizeImage <= kLargestRoundTrip) {
        imaging::TCanvas& canvas = bitmap.DrawingCanvas();
        gdi::RECT bounds = canvas.ClipBounds();
        bounds.right = std::min<gdi::LONG>(bounds.right, 64);
        bounds.bottom = std::min<gdi::LONG>(bounds.bottom, 64);
        canvas.Brush().SetColor(gdi::RGB(255, 0, 0));
        canvas.FillArea(bounds);
        imaging::TMemoryStream output;
        bitmap.WriteToStream(output);

        // What was written reads back, and writes the same bytes again.
        output.SetPosition(0);
        imaging::TBitmap again;
        again.ReadFromStream(output);
        imaging::TMemoryStream rewritten;
        again.WriteToStream(rewritten);
        if (again.Width() != bitmap.Width() || again.Height() != bitmap.Height() ||
            !std::ranges::equal(rewritten.Data(), output.Data())) {
          __builtin_trap();
        }
      }
    } catch (const imaging::Exception&) {
      // Refusing bad input is the expected outcome; only crashes, leaks and bad output are faults.
    }
  }
  // Whatever was made on the way belonged to the bitmaps, which are gone now.
  if (gdi::testing::LiveObjects() != live || imaging::BitmapContextCount() != 0) __builtin_trap();
  return 0;
}
