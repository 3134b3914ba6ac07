/*
 * Loads the platform's application icon once and returns that handle thereafter.
 */
#include "imaging/default_icon.h"

#include "platform/gdi/gdi.h"

namespace imaging {

gdi::HICON default_icon() {
  static const gdi::HICON icon = gdi::LoadIconA(gdi::HINSTANCE{}, gdi::IDI_APPLICATION);
  return icon;
}

}  // namespace imaging
