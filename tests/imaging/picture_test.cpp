/*
 * Follows a TPicture as its one graphic is assigned, replaced, read and written. AssignGraphic and
 * CopyFrom give the picture an object of its own of the source's class; AsIcon and AsBitmap
 * replace a graphic of another class with an empty one. The picture hooks itself to the held
 * graphic, so later edits of that object also run the picture's change handler. PictureLog counts
 * those runs, and the exact counts show that a call which changes nothing stays silent.
 */
#include "imaging/picture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "imaging/bitmap.h"
#include "imaging/canvas.h"
#include "imaging/exception.h"
#include "imaging/icon.h"
#include "tests/imaging/bitmap_fixtures.h"
#include "tests/imaging/fake_graphic.h"
#include "tests/imaging/icon_fixtures.h"

namespace imaging_test {
namespace {

using imaging::TIcon;
using imaging::TPicture;

struct PictureLog {
  int changes = 0;
  imaging::TPersistent* sender = nullptr;
  // The handler captures this, so the log must keep its address for as long as the picture may
  // report changes.
  void Watch(TPicture& picture) {
    picture.SetOnChange([this](imaging::TPersistent& s) {
      ++changes;
      sender = &s;
    });
  }
};

TEST(PictureTest, AssignGraphicHoldsAnIconSharingTheImage) {
  TIcon icon;
  Read(icon, IcoBytes({SolidEntry(16, 9)}));
  TPicture picture;
  PictureLog log;
  log.Watch(picture);

  picture.AssignGraphic(&icon);
  auto* held = dynamic_cast<TIcon*>(picture.Graphic());
  ASSERT_NE(held, nullptr);
  EXPECT_NE(held, &icon);
  // The two icons are separate objects over one shared image, so a change to one must swap its
  // image instead of editing the shared one.
  EXPECT_EQ(&held->Image(), &icon.Image());
  EXPECT_EQ(log.changes, 1);
  EXPECT_EQ(log.sender, &picture);

  // Changes of the held graphic reach the owner as changes of the picture.
  held->AdoptHandle(SolidIcon(8, 8, gdi::RGB(0, 0, 255)).release());
  EXPECT_EQ(log.changes, 2);
  EXPECT_EQ(log.sender, &picture);
  EXPECT_FALSE(icon.Image().handle);  // the caller's icon is not touched

  picture.AssignGraphic(nullptr);
  EXPECT_EQ(picture.Graphic(), nullptr);
  EXPECT_EQ(log.changes, 3);
}

TEST(PictureTest, AssignGraphicMakesTheSourcesOwnClass) {
  TFakeGraphic fake;
  fake.bytes = {1, 2, 3};
  TPicture picture;
  picture.AssignGraphic(&fake);
  auto* held = dynamic_cast<TFakeGraphic*>(picture.Graphic());
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->bytes, fake.bytes);
  EXPECT_EQ(picture.Width(), 5);
  EXPECT_EQ(picture.Height(), 7);
}

TEST(PictureTest, FailingChangeRoutineDropsTheNewGraphic) {
  TIcon icon;
  Read(icon, IcoBytes({SolidEntry(16, 9)}));
  TPicture picture;
  picture.SetOnChange([](imaging::TPersistent&) { throw std::runtime_error("owner refused"); });
  EXPECT_THROW(picture.AssignGraphic(&icon), std::runtime_error);
  EXPECT_EQ(picture.Graphic(), nullptr);
  // One reference left means the new icon that shared the image was destroyed, not just detached.
  EXPECT_EQ(icon.Image().RefCount(), 1);
}

TEST(PictureTest, AsIconReplacesOtherClassesOnly) {
  TPicture picture;
  PictureLog log;
  log.Watch(picture);
  EXPECT_EQ(picture.Width(), 0);
  EXPECT_EQ(picture.Height(), 0);

  TIcon& made = picture.AsIcon();
  EXPECT_TRUE(made.IsEmpty());
  EXPECT_EQ(log.changes, 1);
  EXPECT_EQ(&picture.AsIcon(), &made);
  EXPECT_EQ(log.changes, 1);
  // An empty icon reports 32 as its width, whereas a picture without a graphic reports 0.
  EXPECT_EQ(picture.Width(), 32);

  TFakeGraphic fake;
  fake.bytes = {1};
  picture.AssignGraphic(&fake);
  TIcon& replaced = picture.AsIcon();
  EXPECT_EQ(picture.Graphic(), &replaced);
  EXPECT_TRUE(replaced.IsEmpty());

  Read(replaced, IcoBytes({SolidEntry(16, 9)}));  // its handler points at the picture
  // The four are the first AsIcon, AssignGraphic, the second replacement and the read; the AsIcon
  // call that found an icon added none.
  EXPECT_EQ(log.changes, 4);
}

TEST(PictureTest, WriteToFileWritesTheGraphicOrNothing) {
  TempDir dir;
  const std::string path = dir.File("picture.ico");
  TPicture picture;
  picture.WriteToFile(path);
  EXPECT_FALSE(std::filesystem::exists(path));

  const Bytes file = IcoBytes({SolidEntry(16, 9)});
  Read(picture.AsIcon(), file);
  picture.WriteToFile(path);
  EXPECT_EQ(ReadFile(path), file);

  // Only to a name nothing has yet.
  const std::string fresh = dir.File("fresh.ico");
  EXPECT_FALSE(TPicture().WriteToNewFile(fresh));
  EXPECT_FALSE(std::filesystem::exists(fresh));
  EXPECT_TRUE(picture.WriteToNewFile(fresh));
  EXPECT_EQ(ReadFile(fresh), file);
  // The picture now holds different bytes, so the final comparison proves the existing file was
  // not overwritten.
  Read(picture.AsIcon(), IcoBytes({SolidEntry(32, 3)}));
  EXPECT_FALSE(picture.WriteToNewFile(fresh));
  EXPECT_EQ(ReadFile(fresh), file);
}

TEST(PictureTest, CopyFromTakesPicturesGraphicsAndNone) {
  TIcon icon;
  Read(icon, IcoBytes({SolidEntry(16, 9)}));
  TPicture source;
  source.AssignGraphic(&icon);

  TPicture picture;
  picture.CopyFrom(&source);
  ASSERT_NE(picture.Graphic(), nullptr);
  EXPECT_NE(picture.Graphic(), source.Graphic());
  EXPECT_EQ(&dynamic_cast<TIcon&>(*picture.Graphic()).Image(), &icon.Image());

  TFakeGraphic fake;
  picture.CopyFrom(&fake);
  EXPECT_NE(dynamic_cast<TFakeGraphic*>(picture.Graphic()), nullptr);

  imaging::TCanvas canvas;
  try {
    // TCanvas is neither a picture nor a graphic. The error must come before the held graphic is
    // dropped, which the check after the catch confirms.
    picture.CopyFrom(&canvas);
    FAIL() << "no error";
  } catch (const imaging::EConvertError& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TCanvas to a TPicture");
  }
  EXPECT_NE(dynamic_cast<TFakeGraphic*>(picture.Graphic()), nullptr);

  picture.CopyFrom(nullptr);
  EXPECT_EQ(picture.Graphic(), nullptr);
}

TEST(PictureTest, AsBitmapReplacesOtherClassesOnly) {
  TPicture picture;
  PictureLog log;
  log.Watch(picture);
  picture.AsIcon();
  imaging::TBitmap& made = picture.AsBitmap();
  EXPECT_EQ(picture.Graphic(), &made);
  EXPECT_TRUE(made.IsEmpty());
  EXPECT_EQ(&picture.AsBitmap(), &made);
  EXPECT_EQ(log.changes, 2);
  ReadTemplate(made);  // its handler points at the picture
  EXPECT_EQ(log.changes, 3);
}

TEST(PictureTest, FormDataNamesTheGraphicsClass) {
  const Bytes ico = IcoBytes({SolidEntry(16, 9)});
  // Form data is one length byte, that many letters of class name, then the graphic's data; 5 is
  // the length of TIcon.
  Bytes icon_data{5, 'T', 'I', 'c', 'o', 'n'};
  icon_data.insert(icon_data.end(), ico.begin(), ico.end());
  TPicture picture;
  PictureLog log;
  log.Watch(picture);
  imaging::TMemoryStream icon_in(icon_data);
  picture.ReadFormData(icon_in);
  auto* icon = dynamic_cast<TIcon*>(picture.Graphic());
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(Written(*icon), ico);
  EXPECT_EQ(log.changes, 1);

  // An unknown class or broken data keep the graphic held.
  Bytes template_data = TemplateFormData();
  Bytes broken = template_data;
  broken[12] = 'X';  // the bitmap file's type
  // In turn: a name that matches no class, an empty name, a name cut off after 3 of its 7 letters,
  // and damaged graphic data. A new graphic has to be read completely before it replaces the old
  // one, hence the same pointer afterwards.
  for (const Bytes& bad :
       {Bytes{6, 'T', 'S', 'h', 'a', 'p', 'e'}, Bytes{0}, Bytes{7, 'T', 'B', 'i'}, broken}) {
    imaging::TMemoryStream in(bad);
    EXPECT_THROW(picture.ReadFormData(in), imaging::Exception);
    EXPECT_EQ(picture.Graphic(), icon);
  }
  imaging::TMemoryStream unknown(Bytes{6, 'T', 'S', 'h', 'a', 'p', 'e'});
  try {
    picture.ReadFormData(unknown);
    FAIL() << "no error";
  } catch (const imaging::EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), "Unknown graphic class TShape");
  }
  // Still one change: the failed reads above did not notify.
  EXPECT_EQ(log.changes, 1);
}

}  // namespace
}  // namespace imaging_test
