// The platform's default application icon, shared by everything that shows it.
#pragma once

#include "platform/gdi/types.h"

namespace imaging {

// Loaded on first use and never destroyed; images holding it must not free it.
gdi::HICON default_icon();

}  // namespace imaging
