/*
 * Checks TIcon as one holder of a reference-counted image, which keeps a handle, the bytes of a
 * file, or both, and makes the one from the other when first needed. CopyFrom makes two icons
 * share an image, so a handle or encoding made through one shows up in the other, while reading or
 * adopting gives an icon a new image and leaves the other holders alone. The requested size
 * belongs to the icon, not to the image. Other tests cover change notices, errors, destruction of
 * handles and drawing.
 */
#include "imaging/icon.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "imaging/default_icon.h"
#include "imaging/exception.h"
#include "imaging/picture.h"
#include "platform/gdi/testing.h"
#include "tests/imaging/fake_graphic.h"
#include "tests/imaging/icon_fixtures.h"

namespace imaging_test {
namespace {

using gdi::testing::Kind;
using gdi::testing::LiveObjects;
using imaging::TIcon;

constexpr gdi::COLORREF kRed = gdi::RGB(255, 0, 0);
constexpr gdi::COLORREF kBlue = gdi::RGB(0, 0, 255);
constexpr gdi::COLORREF kGreen = gdi::RGB(0, 255, 0);

// Counts change notifications and remembers who sent the last one.
struct ChangeLog {
  int count = 0;
  imaging::TPersistent* sender = nullptr;
  imaging::TNotifyEvent Handler() {
    // The handler keeps a pointer to this log, so the log has to outlive the icon; the tests
    // declare it first.
    return [this](imaging::TPersistent& s) {
      ++count;
      sender = &s;
    };
  }
};

template <class Error>
void ExpectError(const std::function<void()>& action, const char* message) {
  try {
    // An exception of another type is not caught here and fails the test. FAIL leaves this helper
    // alone, so the calling test carries on.
    action();
    FAIL() << "no error, expected: " << message;
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), message);
  }
}

TEST(IconTest, NewIconIsEmptyAndCannotBeWritten) {
  TIcon icon;
  EXPECT_TRUE(icon.IsEmpty());
  EXPECT_TRUE(icon.Transparent());
  EXPECT_EQ(icon.Width(), 32);
  EXPECT_EQ(icon.Height(), 32);
  EXPECT_FALSE(icon.IconHandle());
  // Even an empty icon holds an image of its own.
  EXPECT_EQ(icon.Image().RefCount(), 1);
  imaging::TMemoryStream out;
  ExpectError<imaging::EInvalidGraphic>([&] { icon.WriteToStream(out); }, "Icon image is not valid");
  EXPECT_EQ(out.Size(), 0);
  // The refused write does not leave an encoding behind in the image.
  EXPECT_FALSE(icon.Image().file_image);
}

TEST(IconTest, HandleOnlyIconReportsTheSystemSize) {
  TIcon icon;
  imaging::OwnedIcon handle = SolidIcon(48, 20, kRed);
  // Taken before release, which empties the wrapper and hands ownership to the icon.
  const gdi::HICON raw = handle.get();
  icon.AdoptHandle(handle.release());
  EXPECT_FALSE(icon.IsEmpty());
  // The adopted icon is 48 by 20, but adopting it does not measure it.
  EXPECT_EQ(icon.Width(), 32);
  EXPECT_EQ(icon.Height(), 32);
  EXPECT_EQ(icon.IconHandle(), raw);
}

TEST(IconTest, SizeCanOnlyBeRequestedWhileThereIsNoHandle) {
  ChangeLog log;
  TIcon icon;
  icon.SetOnChange(log.Handler());
  icon.SetWidth(16);
  icon.SetHeight(24);
  EXPECT_EQ(icon.RequestedSize(), (imaging::TSize{16, 24}));

  Read(icon, IcoBytes({SolidEntry(16, 9)}));
  icon.SetWidth(48);  // a file image not yet decoded
  EXPECT_EQ(icon.RequestedSize().width, 48);
  // The three size requests sent no notice.
  EXPECT_EQ(log.count, 1);  // only the read

  // Decodes the file, and from here on the size is fixed.
  icon.IconHandle();
  ExpectError<imaging::EInvalidGraphicOperation>([&] { icon.SetWidth(16); }, "Cannot change the size of an icon");
  ExpectError<imaging::EInvalidGraphicOperation>([&] { icon.SetHeight(16); }, "Cannot change the size of an icon");
  // The refused calls left the earlier request as it was.
  EXPECT_EQ(icon.RequestedSize(), (imaging::TSize{48, 24}));

  TIcon adopted;
  adopted.AdoptHandle(SolidIcon(8, 8, kRed).release());
  // Refused although 8 is the size the icon already has.
  ExpectError<imaging::EInvalidGraphicOperation>([&] { adopted.SetHeight(8); }, "Cannot change the size of an icon");
}

TEST(IconTest, TransparencyAndClipboardAreFixed) {
  ChangeLog log;
  TIcon icon;
  icon.SetOnChange(log.Handler());
  // Ignored without an error or a notice, unlike the clipboard calls below.
  icon.SetTransparent(false);
  EXPECT_TRUE(icon.Transparent());
  EXPECT_EQ(log.count, 0);

  std::uint16_t format = 0;
  std::uintptr_t data = 0;
  gdi::HPALETTE palette{};
  ExpectError<imaging::EInvalidGraphicOperation>([&] { icon.ReadClipboardData(format, data, palette); },
                                                 "Clipboard does not support Icons");
  ExpectError<imaging::EInvalidGraphicOperation>([&] { icon.WriteClipboardData(format, data, palette); },
                                                 "Clipboard does not support Icons");
}

TEST(IconTest, EveryChangeNotifiesWithTheIconAsSender) {
  ChangeLog log;
  TIcon icon;
  icon.SetOnChange(log.Handler());
  TIcon other;
  other.AdoptHandle(SolidIcon(8, 8, kRed).release());

  // Run in this order on one icon; the last leaves it empty.
  const std::vector<std::function<void()>> changes = {
      [&] { icon.AdoptHandle(SolidIcon(8, 8, kBlue).release()); },
      [&] { Read(icon, IcoBytes({SolidEntry(16, 9)})); },
      [&] { icon.CopyFrom(&other); },
      [&] { icon.CopyFrom(nullptr); },
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    // Cleared before each change, so the flag found afterwards was set by that change.
    icon.SetModified(false);
    changes[i]();
    EXPECT_EQ(log.count, static_cast<int>(i + 1));
    EXPECT_EQ(log.sender, &icon);
    EXPECT_TRUE(icon.Modified());
  }

  // Failed changes tell nobody.
  TFakeGraphic fake;
  // Type 2 in the header is refused while reading.
  EXPECT_THROW(Read(icon, Bytes{0, 0, 2, 0, 0, 0}), imaging::EInvalidGraphic);
  EXPECT_THROW(icon.CopyFrom(&fake), imaging::EConvertError);
  EXPECT_EQ(log.count, static_cast<int>(changes.size()));
}

TEST(IconTest, CopyFromSharesTheImageButNotTheRequest) {
  TIcon source;
  source.SetWidth(16);
  Read(source, IcoBytes({SolidEntry(16, 9), SolidEntry(32, 12)}));
  TIcon copy;
  copy.CopyFrom(&source);
  EXPECT_EQ(&copy.Image(), &source.Image());
  EXPECT_EQ(source.Image().RefCount(), 2);
  // The source asked for a width of 16; the copy starts with no request.
  EXPECT_EQ(copy.RequestedSize(), (imaging::TSize{}));

  // The icon that needs the handle first decides the entry, for every holder.
  copy.SetWidth(32);
  copy.SetHeight(32);
  // The copy asks for 32 and is the first to need the handle, so the blue 32-pixel entry is taken.
  // The source's own request for 16 would have led to the red one.
  EXPECT_EQ(ReadIcon(copy.IconHandle()).At(0, 0), kBlue);
  EXPECT_EQ(source.IconHandle(), copy.IconHandle());
  EXPECT_EQ(source.Width(), 32);

  copy.CopyFrom(nullptr);
  EXPECT_TRUE(copy.IsEmpty());
  // Copying from null gives up the copy's share and leaves the source as the single holder.
  EXPECT_EQ(source.Image().RefCount(), 1);
  EXPECT_FALSE(source.IsEmpty());

  // Copying an icon to itself must neither drop the image nor count it twice.
  copy.CopyFrom(&copy);
  EXPECT_EQ(copy.Image().RefCount(), 1);
}

TEST(IconTest, CopyFromAnotherClassIsTheAssignError) {
  TIcon icon;
  Read(icon, IcoBytes({SolidEntry(16, 9)}));
  // Remembered by address, so the last check shows that the image was kept and not merely replaced
  // by an equal one.
  const imaging::TIconImage* image = &icon.Image();
  TFakeGraphic fake;
  imaging::TPicture picture;
  ExpectError<imaging::EConvertError>([&] { icon.CopyFrom(&fake); }, "Cannot assign a TFakeGraphic to a TIcon");
  ExpectError<imaging::EConvertError>([&] { icon.CopyFrom(&picture); }, "Cannot assign a TPicture to a TIcon");
  EXPECT_EQ(&icon.Image(), image);
}

TEST(IconTest, SharedImageEncodesOnceAndAdoptingLeavesTheOtherAsItWas) {
  TIcon first;
  first.AdoptHandle(SolidIcon(32, 32, kRed).release());
  const gdi::HICON old_handle = first.IconHandle();
  TIcon second;
  second.CopyFrom(&first);

  const Bytes written = Written(first);
  // 6 for the header, 16 for the entry, 40 for the bitmap header, 64 for 16 colours, 512 for the
  // 4-bit rows and 128 for the mask.
  ASSERT_EQ(written.size(), 766u);
  const imaging::TMemoryStream* encoded = second.Image().file_image.get();
  ASSERT_NE(encoded, nullptr);  // made by the first write, for both
  EXPECT_EQ(Written(second), written);
  // The same stream as before, so the second write reused the encoding.
  EXPECT_EQ(second.Image().file_image.get(), encoded);

  // Gives `first` a new image rather than changing the shared one, so `second` keeps the old
  // handle and its encoding.
  first.AdoptHandle(SolidIcon(32, 32, kBlue).release());
  EXPECT_NE(&first.Image(), &second.Image());
  EXPECT_EQ(second.IconHandle(), old_handle);
  EXPECT_EQ(Written(second), written);
  EXPECT_NE(Written(first), written);
  EXPECT_EQ(ReadIcon(second.IconHandle()).At(0, 0), kRed);
}

TEST(IconTest, LastHolderDestroysTheHandleOnce) {
  const std::size_t icons = LiveObjects(Kind::Icon);
  gdi::HICON handle{};
  {
    // Held by pointer so that it can be destroyed while the other holders still share its image.
    auto first = std::make_unique<TIcon>();
    first->AdoptHandle(SolidIcon(16, 16, kRed).release());
    handle = first->IconHandle();
    TIcon second;
    second.CopyFrom(first.get());
    imaging::TPicture picture;
    picture.AssignGraphic(first.get());
    first.reset();
    picture.AssignGraphic(nullptr);
    // Two of the three holders have let go, and the one handle they shared is still alive.
    EXPECT_EQ(LiveObjects(Kind::Icon), icons + 1);
    EXPECT_EQ(second.IconHandle(), handle);
  }
  EXPECT_EQ(LiveObjects(Kind::Icon), icons);
  gdi::ICONINFO info{};
  // `handle` is now a stale value, and the failed query confirms that the icon behind it was
  // destroyed.
  EXPECT_FALSE(gdi::GetIconInfo(handle, info));
}

TEST(IconTest, DefaultIconIsNeverDestroyed) {
  const std::size_t live = LiveObjects();
  {
    TIcon icon;
    icon.AdoptHandle(imaging::default_icon());
    // The default icon is written as a bare header of type 0, the same six bytes that read back as
    // the default icon.
    EXPECT_EQ(Written(icon), (Bytes{0, 0, 0, 0, 0, 0}));
    TIcon from_file;
    Read(from_file, Bytes{0, 0, 0, 0, 0, 0});
    EXPECT_EQ(from_file.IconHandle(), imaging::default_icon());
  }
  EXPECT_EQ(LiveObjects(), live);
  gdi::ICONINFO info{};
  // Both icons that held it are gone, yet the default icon still answers.
  ASSERT_TRUE(gdi::GetIconInfo(imaging::default_icon(), info));
  // GetIconInfo makes these bitmaps for the caller, so they are wrapped to be deleted.
  imaging::OwnedBitmap mask(info.hbmMask);
  imaging::OwnedBitmap color(info.hbmColor);
}

TEST(IconTest, DrawsAtTheTopLeftAtItsOwnSize) {
  // Column 0 is transparent black, the rest opaque red.
  TIcon icon;
  icon.AdoptHandle(
      MakeIcon(16, 16, [](int x, int) { return x == 0 ? gdi::RGB(0, 0, 0) : kRed; }, [](int x, int) { return x == 0; })
          .release());

  Surface surface(40, 40, kGreen);
  icon.DrawOn(surface.canvas, {3, 5, 4, 6});  // right and bottom play no part
  // Column 0 is transparent, so the background shows through at the very corner.
  EXPECT_EQ(surface.Pixel(3, 5), kGreen);
  EXPECT_EQ(surface.Pixel(4, 5), kRed);
  // The last pixel of the icon: 3 + 15 across and 5 + 15 down. Column 19 and row 21 lie just
  // outside.
  EXPECT_EQ(surface.Pixel(18, 20), kRed);
  EXPECT_EQ(surface.Pixel(19, 5), kGreen);
  EXPECT_EQ(surface.Pixel(4, 21), kGreen);
  EXPECT_EQ(surface.Pixel(2, 5), kGreen);
}

TEST(IconTest, EmptyIconDrawsNothing) {
  Surface surface(8, 8, kGreen);
  const std::vector<gdi::COLORREF> before = surface.Pixels();
  TIcon icon;
  icon.DrawOn(surface.canvas, {0, 0, 8, 8});
  EXPECT_EQ(surface.Pixels(), before);
}

TEST(IconTest, VirtualConstructorMakesAnEmptyIcon) {
  TIcon icon;
  icon.AdoptHandle(SolidIcon(8, 8, kRed).release());
  // Called on an icon that has a handle, to show that the new object takes its class from it and
  // not its image.
  const std::unique_ptr<imaging::TGraphic> made = icon.Create();
  ASSERT_NE(dynamic_cast<TIcon*>(made.get()), nullptr);
  EXPECT_TRUE(made->IsEmpty());
  EXPECT_EQ(made->ClassName(), "TIcon");
}

}  // namespace
}  // namespace imaging_test
