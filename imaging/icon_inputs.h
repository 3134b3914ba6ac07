// The inputs of a multi-size icon read for MakeIcon: every file read first, then decoded, the
// large pictures side by side; a PNG file that the icon stores as it is and makes nothing else
// from is only checked, its pixels never held.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "imaging/icon_maker.h"
#include "imaging/icon_pictures.h"

namespace imaging {

// The pictures of each of `paths`, in their order, as IconPicturesOf reads them (with `error` set
// where a file cannot be read), for an icon made with `options`; a PNG that StoredWithoutPixels
// finds needs none is checked, and held as its file (IconPicture::KeptAsPng) where it is sound.
std::vector<IconPictures> ReadIconInputs(std::span<const std::string> paths, const IconOptions& options);

// Whether a PNG input of `side` needs no pixels of its own for an icon of `options`: each wanted
// size is the input stored as its file, or drawn by another input (`drawn`: the sides of the
// other PNG and .bmp inputs), or larger than it and not grown from it.
bool StoredWithoutPixels(int side, std::span<const int> drawn, const IconOptions& options);

}  // namespace imaging
