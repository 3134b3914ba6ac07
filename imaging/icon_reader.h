// The .ico decoder: chooses one entry of a file and makes a platform icon handle from it.
#pragma once

#include <cstdint>
#include <span>

#include "imaging/gdi_handles.h"
#include "imaging/size.h"
#include "imaging/stream.h"
#include "platform/formats/icon_directory.h"

namespace imaging {

struct DecodedIcon {
  OwnedIcon icon;
  TSize size;  // of the chosen entry, which is also the icon's size
};

// `stream` stands just after the file header of `header_length` bytes. A width or height byte of 0
// means 256. The chosen entry is a 40-byte-header bitmap or a PNG image (decoded with the
// extractor's PNG decoder and limits, at the entry's size); data that the file cuts short reads as
// zeros. Fails with EInvalidGraphic "Icon image is not valid" for an empty directory, a bitmap
// whose declared size is shorter than its header says, or an entry that cannot be decoded.
DecodedIcon DecodeIcon(TStream& stream, int count, int header_length, TSize requested);

// Whether `candidate` is at least as near `target` as `current`, smaller ones winning ties of
// distance; a side byte of 0 counts as 256.
bool IsCloserSize(const formats::DirectoryEntry& current, const formats::DirectoryEntry& candidate, TSize target);

// The entry an icon is made from: each in turn that the screen can show (its colour word ranked
// by ColorRank) and at least as rich as the best so far replaces it when IsCloserSize says so.
std::size_t ClosestShownEntry(std::span<const formats::DirectoryEntry> entries, TSize target, std::int32_t screen_colors);

// The colour word, with 0 (256 colours and more) ranked above every counted entry.
std::int32_t ColorRank(std::uint16_t color_word);

struct IconBitmaps {
  OwnedBitmap color;
  OwnedBitmap mask;
};
// Screen-compatible colour and monochrome mask bitmaps of `target` size from an entry's data.
IconBitmaps SplitIconDib(std::span<const std::uint8_t> data, TSize target);

// A new bitmap of `size` with `bitmap` stretched onto it; monochrome or screen-compatible.
OwnedBitmap CopyToSize(gdi::HBITMAP bitmap, TSize size, bool monochrome);

}  // namespace imaging
