/*
 * Checks what graphics share whatever their format: saving to and loading from files, the form
 * property that holds their data, equality, change notices and the assign error. TIcon supplies
 * real encoded data, and TFakeGraphic supplies a second class and an encoding that fails on
 * demand. Most checks compare encoded bytes, relying on an icon writing back exactly the bytes it
 * read. RecordingFiler takes the place of a form reader or writer and keeps the callbacks so that
 * a test can run them itself.
 */
#include "imaging/graphic.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "imaging/canvas.h"
#include "imaging/exception.h"
#include "imaging/icon.h"
#include "tests/imaging/fake_graphic.h"
#include "tests/imaging/icon_fixtures.h"

namespace imaging_test {
namespace {

using imaging::TIcon;

// Table index 9 is pure red. The tests that need a different icon use index 10, pure green, at the
// same side, so the files have equal length and differ only in pixel data.
const Bytes kFile = IcoBytes({SolidEntry(16, 9)});

TEST(GraphicFileTest, WritesAndReadsFiles) {
  TempDir dir;
  const std::string path = dir.File("icon.ico");
  TIcon icon;
  icon.AdoptHandle(SolidIcon(32, 32, gdi::RGB(255, 0, 0)).release());
  WriteFile(path, Bytes(3000, 0xEE));  // replaced whole, not overwritten in place
  icon.WriteToFile(path);
  const Bytes written = ReadFile(path);
  EXPECT_EQ(written, Written(icon));

  TIcon back;
  back.ReadFromFile(path);
  EXPECT_EQ(Written(back), written);
}

TEST(GraphicFileTest, FileErrorsNameThePathAndKeepTheGraphic) {
  TempDir dir;
  const std::string missing_folder = dir.File("no such folder/icon.ico");
  const std::string missing_file = dir.File("absent.ico");
  TIcon icon;
  Read(icon, kFile);

  try {
    icon.WriteToFile(missing_folder);
    FAIL() << "no error";
  } catch (const imaging::EFCreateError& e) {
    EXPECT_EQ(e.Message(), "Cannot create file " + missing_folder);
  }
  try {
    icon.ReadFromFile(missing_file);
    FAIL() << "no error";
  } catch (const imaging::EFOpenError& e) {
    EXPECT_EQ(e.Message(), "Cannot open file " + missing_file);
  }
  // Neither the failed save nor the failed load may disturb the loaded icon, and the failed load
  // must not create the file it looked for.
  EXPECT_EQ(Written(icon), kFile);
  EXPECT_FALSE(std::filesystem::exists(missing_file));
}

TEST(GraphicFileTest, FailedEncodingLeavesTheFileAsItWas) {
  TempDir dir;
  const std::string existing = dir.File("existing.ico");
  const std::string absent = dir.File("absent.ico");
  WriteFile(existing, kFile);

  // An icon that holds no image has nothing to encode, so this fails without any flag.
  TIcon empty;
  EXPECT_THROW(empty.WriteToFile(existing), imaging::EInvalidGraphic);
  TFakeGraphic failing;
  // With bytes present the graphic is not empty, so the error can come only from the flag.
  failing.bytes = {1, 2, 3};
  failing.fail_encoding = true;
  EXPECT_THROW(failing.WriteToFile(existing), imaging::EInvalidGraphic);
  EXPECT_THROW(failing.WriteToFile(absent), imaging::EInvalidGraphic);

  // Both outcomes need the encoding to be finished before the target is touched: opening the file
  // first would have emptied one and created the other.
  EXPECT_EQ(ReadFile(existing), kFile);
  EXPECT_FALSE(std::filesystem::exists(absent));
}

// Records what a graphic declares when its form data is read or written.
class RecordingFiler : public imaging::TFiler {
 public:
  explicit RecordingFiler(imaging::TPersistent* ancestor = nullptr) : ancestor_(ancestor) {}
  imaging::TPersistent* Ancestor() const override { return ancestor_; }
  // Keeps the callbacks instead of calling them, so they run after DefineProperties has returned;
  // the graphic that declared them must still be alive then.
  void DefineBinaryProperty(std::string_view name, StreamProc read, StreamProc write, bool has_data) override {
    names.emplace_back(name);
    this->read = std::move(read);
    this->write = std::move(write);
    this->has_data = has_data;
  }

  std::vector<std::string> names;
  StreamProc read;
  StreamProc write;
  bool has_data = false;

 private:
  imaging::TPersistent* ancestor_;
};

TEST(GraphicPropertiesTest, DataPropertyCarriesTheFileBytes) {
  TIcon icon;
  RecordingFiler filer;
  icon.DefineProperties(filer);
  ASSERT_EQ(filer.names, std::vector<std::string>{"Data"});
  // An empty icon has nothing to store, yet its read callback must still be there, since loading
  // starts from an empty icon.
  EXPECT_FALSE(filer.has_data);

  imaging::TMemoryStream in(kFile);
  filer.read(in);
  EXPECT_EQ(Written(icon), kFile);

  // A second filer is needed because has_data is worked out when the properties are declared, and
  // the icon was empty the first time.
  RecordingFiler writer;
  icon.DefineProperties(writer);
  EXPECT_TRUE(writer.has_data);
  imaging::TMemoryStream out;
  writer.write(out);
  EXPECT_EQ(StreamBytes(out), kFile);
}

TEST(GraphicPropertiesTest, StoredOnlyWhereItDiffersFromTheAncestor) {
  TIcon icon;
  Read(icon, kFile);
  TIcon same;
  Read(same, kFile);
  TIcon other;
  Read(other, IcoBytes({SolidEntry(16, 10)}));
  // A persistent object that is no graphic cannot match, so the data is stored just as for a
  // different icon.
  imaging::TCanvas not_a_graphic;

  const std::vector<std::pair<imaging::TPersistent*, bool>> cases = {{&same, false}, {&other, true}, {&not_a_graphic, true}};
  for (auto [ancestor, stored] : cases) {
    RecordingFiler filer(ancestor);
    icon.DefineProperties(filer);
    EXPECT_EQ(filer.has_data, stored) << ancestor->ClassName();
  }
}

TEST(GraphicEqualsTest, SameClassAndBytesOrBothEmpty) {
  TIcon icon;
  Read(icon, kFile);
  TIcon same;
  Read(same, kFile);
  TIcon different;
  Read(different, IcoBytes({SolidEntry(16, 10)}));
  TIcon empty;
  TFakeGraphic fake_empty;
  TFakeGraphic fake_same;
  fake_same.bytes = kFile;

  EXPECT_TRUE(icon.Equals(same));
  EXPECT_FALSE(icon.Equals(different));
  EXPECT_FALSE(icon.Equals(empty));
  EXPECT_FALSE(empty.Equals(icon));
  // Two empty graphics are equal whatever their classes, while the last check shows that equal
  // bytes in different classes are not.
  EXPECT_TRUE(empty.Equals(fake_empty));
  EXPECT_FALSE(icon.Equals(fake_same));
}

TEST(GraphicBaseTest, TransparentFlagNotifiesOnlyOnChange) {
  TFakeGraphic graphic;
  int changes = 0;
  graphic.SetOnChange([&](imaging::TPersistent& sender) {
    EXPECT_EQ(&sender, &graphic);
    ++changes;
  });
  EXPECT_FALSE(graphic.Transparent());
  // Sets the value the flag already has, so neither the notice nor the modified mark may follow.
  graphic.SetTransparent(false);
  EXPECT_EQ(changes, 0);
  EXPECT_FALSE(graphic.Modified());
  graphic.SetTransparent(true);
  EXPECT_TRUE(graphic.Transparent());
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(graphic.Modified());
  EXPECT_FALSE(graphic.Palette());
}

TEST(GraphicBaseTest, BaseCopyIsTheAssignError) {
  TFakeGraphic graphic;
  TIcon icon;
  // The message names the class of the source first, and a null source appears as "nil".
  const std::vector<std::pair<const imaging::TPersistent*, std::string>> cases = {
      {&icon, "Cannot assign a TIcon to a TFakeGraphic"}, {nullptr, "Cannot assign a nil to a TFakeGraphic"}};
  for (const auto& [source, message] : cases) {
    try {
      graphic.CopyFrom(source);
      FAIL() << message;
    } catch (const imaging::EConvertError& e) {
      EXPECT_EQ(e.Message(), message);
    }
  }
}

}  // namespace
}  // namespace imaging_test
