// Reads arbitrary bytes as an .ico file and builds the icon handle from them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/exception.h"
#include "imaging/icon.h"
#include "imaging/stream.h"
#include "platform/gdi/testing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::size_t live = gdi::testing::LiveObjects();
  {
    imaging::TMemoryStream input(std::vector<std::uint8_t>(data, data + size));
    imaging::TIcon icon;
    try {
      icon.ReadFromStream(input);
      icon.IconHandle();
    } catch (const imaging::Exception&) {
      // Refusing bad input is the expected outcome; only crashes and leaks are faults.
    }
  }
  // Whatever was made on the way belonged to the icon, which is gone now.
  if (gdi::testing::LiveObjects() != live) __builtin_trap();
  return 0;
}
