/*
 * Keeps an icon as a counted, shared image that can hold a platform handle, the bytes of a file,
 * or both, and makes whichever is missing when it is needed. Reading a file stores its bytes,
 * drawing decodes them, and writing encodes the handle if no bytes are held. Copies share one
 * image, so what one copy decodes or encodes serves the others. New contents come in through a
 * fresh image, which leaves the other holders with theirs.
 */
#include "imaging/icon.h"

#include <array>

#include "platform/byte_order.h"
#include "imaging/canvas.h"
#include "imaging/default_icon.h"
#include "imaging/exception.h"
#include "imaging/icon_reader.h"
#include "imaging/icon_writer.h"
#include "platform/gdi/gdi.h"

namespace imaging {
namespace {

constexpr std::size_t kFileHeaderSize = 6;

struct FileHeader {
  std::uint16_t type = 0;
  std::uint16_t count = 0;
};

FileHeader ReadFileHeader(TStream& stream) {
  std::array<std::uint8_t, kFileHeaderSize> bytes{};
  stream.ReadBuffer(bytes);
  // The first two bytes are read but not looked at: 00 00 01 00 03 00 gives type 1 and count 3.
  return {platform::LoadLE16(bytes, 2), platform::LoadLE16(bytes, 4)};
}

struct MadeHandle {
  gdi::HICON handle;
  TSize size;  // zero for the default icon
};

// The handle that a file of `header` stands for, its entry read from `stream` after the header.
MadeHandle MakeHandle(TStream& stream, const FileHeader& header, TSize requested) {
  // The count plays no part here, and the zero size makes Width and Height answer with the
  // system's metrics.
  if (header.type == 0) return {default_icon(), {}};
  if (header.type != 1) throw EInvalidGraphic(text::kIconInvalid, {formats::Cause::kUnknownKind});
  DecodedIcon decoded = DecodeIcon(stream, header.count, kFileHeaderSize, requested);
  return {decoded.icon.release(), decoded.size};
}

}  // namespace

TIcon::TIcon() : TGraphic(true) {
  auto fresh = std::make_unique<TIconImage>();
  fresh->AddReference();
  image = fresh.release();
}

TIcon::~TIcon() { TSharedImage::DropReference(image); }

void TIcon::CopyFrom(const TPersistent* source) {
  if (source == nullptr) {
    ReplaceImage({}, nullptr);
  } else if (const auto* icon = dynamic_cast<const TIcon*>(source)) {
    // The new hold is taken before the old one is dropped: copying an icon onto itself, or onto
    // one that shares its image, would otherwise risk destroying the image in between.
    icon->image->AddReference();
    TSharedImage::DropReference(image);
    image = icon->image;
  } else {
    TGraphic::CopyFrom(source);
    return;
  }
  NotifyChanged(*this);
}

std::unique_ptr<TGraphic> TIcon::Create() const { return std::make_unique<TIcon>(); }

void TIcon::DrawOn(TCanvas& canvas, const gdi::RECT& rect) {
  const gdi::HDC dc = canvas.Handle();
  const gdi::HICON icon = IconHandle();
  // Zero width and height without DI_DEFAULTSIZE make DrawIconEx use the icon's own size.
  if (icon) gdi::DrawIconEx(dc, rect.left, rect.top, icon, 0, 0, 0, gdi::HBRUSH{}, gdi::DI_NORMAL);
}

bool TIcon::IsEmpty() const { return !image->handle && !image->file_image; }

int TIcon::Height() const {
  // A 48-pixel icon just read answers SM_CYICON until something needs its handle, and 48 once that
  // size is decoded.
  return image->size.height != 0 ? image->size.height : gdi::GetSystemMetrics(gdi::SM_CYICON);
}

int TIcon::Width() const {
  return image->size.width != 0 ? image->size.width : gdi::GetSystemMetrics(gdi::SM_CXICON);
}

void TIcon::SetHeight(int value) {
  // The request is used only while a handle is being made, so it is refused once there is one. It
  // belongs to this icon and not to the shared image: the first holder to decode settles the size
  // for all of them.
  if (image->handle) throw EInvalidGraphicOperation(text::kIconSize);
  requested_size.height = value;
}

void TIcon::SetTransparent(bool) {}

void TIcon::SetWidth(int value) {
  if (image->handle) throw EInvalidGraphicOperation(text::kIconSize);
  requested_size.width = value;
}

void TIcon::ReadFromStream(TStream& stream) {
  const std::int64_t left = stream.Size() - stream.Position();
  auto bytes = std::make_unique<TMemoryStream>();
  bytes->SetSize(left > 0 ? static_cast<std::size_t>(left) : 0);
  stream.ReadBuffer(bytes->Data());
  bytes->SetPosition(0);
  // Checked before the image is replaced, so a refused type leaves the icon as it was. Only the
  // header is examined; a bad entry shows up when the handle is first needed.
  if (ReadFileHeader(*bytes).type >= 2) throw EInvalidGraphic(text::kIconInvalid, {formats::Cause::kUnknownKind});
  ReplaceImage({}, std::move(bytes));
  NotifyChanged(*this);
}

void TIcon::ReadHandleFromStream(TStream& stream) {
  const FileHeader header = ReadFileHeader(stream);
  if (header.type >= 2) throw EInvalidGraphic(text::kIconInvalid, {formats::Cause::kUnknownKind});
  // The old image goes before the entry is decoded, so if decoding throws, the icon stays empty.
  // The fresh image also keeps the handle set below out of icons that shared the old one.
  ReplaceImage({}, nullptr);
  NotifyChanged(*this);
  const MadeHandle made = MakeHandle(stream, header, requested_size);
  image->handle = made.handle;
  image->size = made.size;
}

void TIcon::WriteToStream(TStream& stream) {
  EnsureFileImage();
  stream.WriteBuffer(image->file_image->Data());
}

void TIcon::ReadClipboardData(std::uint16_t, std::uintptr_t, gdi::HPALETTE) {
  throw EInvalidGraphicOperation(text::kIconClipboard);
}

void TIcon::WriteClipboardData(std::uint16_t&, std::uintptr_t&, gdi::HPALETTE&) {
  throw EInvalidGraphicOperation(text::kIconClipboard);
}

void TIcon::AdoptHandle(gdi::HICON handle) {
  ReplaceImage(handle, nullptr);
  NotifyChanged(*this);
}

void TIcon::ReplaceImage(gdi::HICON handle, std::unique_ptr<TMemoryStream> bytes) {
  auto fresh = std::make_unique<TIconImage>();
  fresh->handle = handle;
  fresh->file_image = std::move(bytes);
  fresh->AddReference();
  TSharedImage::DropReference(image);
  image = fresh.release();
}

gdi::HICON TIcon::IconHandle() {
  EnsureHandle();
  return image->handle;
}

void TIcon::EnsureFileImage() {
  if (image->file_image) return;
  if (!image->handle) throw EInvalidGraphic(text::kIconInvalid);
  auto bytes = std::make_unique<TMemoryStream>();
  if (image->handle == default_icon()) {
    // A type-0 file with no entries stands for the default icon.
    const std::array<std::uint8_t, kFileHeaderSize> empty{};
    bytes->WriteBuffer(empty);
  } else {
    EncodeIconFile(*bytes, image->handle);
  }
  // Stored only once complete: an encoding that throws leaves the image without file bytes, and
  // the next write starts over.
  image->file_image = std::move(bytes);
}

void TIcon::EnsureHandle() {
  if (image->handle || !image->file_image) return;
  TMemoryStream& file = *image->file_image;
  // The stream may stand anywhere, as ReadFromStream leaves it after the header. The bytes are
  // kept beside the handle, so writing gives back the file as it was read.
  file.SetPosition(0);
  const MadeHandle made = MakeHandle(file, ReadFileHeader(file), requested_size);
  image->handle = made.handle;
  image->size = made.size;
}

}  // namespace imaging
