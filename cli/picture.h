// A stored image of an icon group decoded into RGBA pixels for a PNG file.
#pragma once

#include <optional>
#include <span>

#include "cli/choose_image.h"
#include "platform/extract/extract.h"

namespace cli {

// The first of the preferred images (PreferredImages) that decodes; a few are tried, so that a
// hostile group of thousands of broken images cannot make us decode them all.
std::optional<extract::RgbaImage> DecodePreferred(std::span<const extract::StoredImage> images, unsigned size,
                                                  Nearness nearness);

}  // namespace cli
