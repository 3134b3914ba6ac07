// Hooks for tests: object counts and a configurable screen.
#pragma once

#include <cstddef>

namespace gdi::testing {

enum class Kind { Bitmap, Palette, Brush, Pen, Font, DC, Icon };

// Objects made by callers and not yet freed; stock and shared objects are not counted.
std::size_t LiveObjects();
std::size_t LiveObjects(Kind kind);

struct Screen {
  bool available = true;  // false: GetDC of the screen fails
  int bits_per_pixel = 32;  // what GetDeviceCaps reports; bitmaps stay 32-bit either way
};
Screen GetScreen();
void SetScreen(const Screen& screen);

// Restores the default screen when it goes out of scope.
class ScopedScreen {
 public:
  explicit ScopedScreen(const Screen& screen) : saved_(GetScreen()) { SetScreen(screen); }
  ~ScopedScreen() { SetScreen(saved_); }
  ScopedScreen(const ScopedScreen&) = delete;
  ScopedScreen& operator=(const ScopedScreen&) = delete;

 private:
  Screen saved_;
};

}  // namespace gdi::testing
