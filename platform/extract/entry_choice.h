// Which image of an icon directory the extractor makes an icon from.
#pragma once

#include <cstddef>
#include <span>

#include "platform/formats/icon_directory.h"

namespace extract::detail {

// The entry nearest to width x height (smallest |w - width| + |h - height|), then the deepest up to
// 32 bits, then the first; `entries` is not empty.
std::size_t NearestThenDeepest(std::span<const formats::DirectoryEntry> entries, int width, int height);

}  // namespace extract::detail
