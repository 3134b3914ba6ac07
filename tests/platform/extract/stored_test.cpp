// Icon groups as stored: their entries, the images' bytes untouched, the .ico file rebuilt from
// them, and stored images decoded to RGBA.
#include <string>
#include <tuple>
#include <vector>

#include "platform/extract/testing.h"
#include "tests/platform/extract/extract_test_support.h"

namespace extract_test {
namespace {

// Whatever the test writers build for a group or an .ico file, every image of three kinds.
std::vector<Entry> ThreeKinds() {
  Dib four;
  four.width = four.height = 16;
  four.bpp = 4;
  four.table.assign(16, Rgb(0, 0, 128));
  Entry sixteen = Sized(16, 16, 0, 16);  // an old writer: only the colour count says the depth
  sixteen.id = 1;
  sixteen.image = IconImage(four);
  Entry thirty_two{32, 32, 32, 2, SolidIconImage(32, 32, Argb(0x80, 255, 0, 0))};
  Entry big{256, 256, 32, 3, SolidPng(256, 256, Argb(0xFF, 0, 255, 0))};
  return {sixteen, thirty_two, big};
}

std::optional<extract::StoredIcon> Stored(const Bytes& file, unsigned index, bool bytes) {
  const ExactBytes exact(file);
  const extract::MemoryFile memory(exact.span());
  return bytes ? memory.ReadStored(index) : memory.Describe(index);
}

void ExpectThreeKinds(const extract::StoredIcon& icon) {
  ASSERT_EQ(icon.images.size(), 3u);
  const std::vector<Entry> built = ThreeKinds();
  const int widths[] = {16, 32, 256}, depths[] = {4, 32, 32};
  const bool pngs[] = {false, false, true};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(icon.images[i].width, widths[i]);
    EXPECT_EQ(icon.images[i].height, widths[i]);
    EXPECT_EQ(icon.images[i].depth, depths[i]);
    EXPECT_EQ(icon.images[i].png, pngs[i]);
    EXPECT_EQ(icon.images[i].size, built[i].image.size());
  }
}

TEST(StoredIconTest, ProgramGroupIsDescribedAndRebuiltByteForByte) {
  for (const bool plus : {false, true}) {
    std::vector<Resource> resources;
    Add(resources, IconGroup(Name{0, u"MAINICON"}, ThreeKinds()));
    Add(resources, IconGroup(Name{9, {}}, {Entry{48, 48, 8, 7, SolidIconImage(48, 48, 0)}}));
    PeOptions options;
    options.plus = plus;
    const Bytes file = BuildPe(resources, options).bytes;

    const auto described = Stored(file, 0, false);
    ASSERT_TRUE(described);
    EXPECT_EQ(described->name, "MAINICON");
    ExpectThreeKinds(*described);
    EXPECT_TRUE(described->images[0].bytes.empty());
    EXPECT_TRUE(described->ico.empty());

    const auto read = Stored(file, 0, true);
    ASSERT_TRUE(read);
    ExpectThreeKinds(*read);
    const std::vector<Entry> built = ThreeKinds();
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(read->images[i].bytes, built[i].image);
    // The test writer lays out an .ico file the same way: header, entries, images in order.
    EXPECT_EQ(read->ico, IcoFile(built));

    const auto second = Stored(file, 1, true);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->name, "9");
    EXPECT_EQ(second->images.at(0).depth, 32);  // its directory says 8; the image says 32
    EXPECT_FALSE(Stored(file, 2, false));
  }
}

// Directories lie: a side byte of 0 (256) for a 128-pixel image, an entry whose bytes other bytes
// overwrote. Each image is described as its own header says.
TEST(StoredIconTest, SizesAndDepthsAreTheImagesOwn) {
  Entry wrong_side{128, 0, 32, 1, SolidIconImage(128, 128, Argb(0xFF, 1, 2, 3))};
  Entry overwritten = Sized(13, 0, 21060, 0);
  overwritten.id = 2;
  overwritten.image = SolidPng(256, 256, Argb(0xFF, 0, 255, 0));
  Dib eight;
  eight.width = eight.height = 24;
  eight.bpp = 8;
  eight.table.assign(256, 0);
  Entry no_depth = Sized(24, 24, 0, 0);
  no_depth.id = 3;
  no_depth.image = IconImage(eight);
  const std::vector<Entry> entries = {wrong_side, overwritten, no_depth};
  std::vector<Resource> resources;
  Add(resources, IconGroup(Name{1, {}}, entries));
  for (const Bytes& file : {IcoFile(entries), BuildPe(resources).bytes}) {
    const auto icon = Stored(file, 0, false);
    ASSERT_TRUE(icon);
    ASSERT_EQ(icon->images.size(), 3u);
    const int sides[] = {128, 256, 24}, depths[] = {32, 32, 8};
    for (std::size_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(icon->images[i].width, sides[i]);
      EXPECT_EQ(icon->images[i].height, sides[i]);
      EXPECT_EQ(icon->images[i].depth, depths[i]);
    }
  }
}

// One image of a group is read alone: a thumbnail of a huge icon holds the image it shows, not
// every image of the group.
class StoredFileTest : public FolderTest {};

TEST_F(StoredFileTest, OneImageIsReadAlone) {
  const std::vector<Entry> entries = {Entry{256, 256, 32, 1, SolidPng(256, 256, Argb(0xFF, 0, 255, 0))},
                                      Entry{0, 0, 32, 2, SolidIconImage(512, 512, Argb(0xFF, 1, 2, 3))}};
  const std::string path = Write("big.ico", IcoFile(entries));
  const std::uint64_t before = extract::testing::FileBytesRead();
  const auto png = extract::ReadStoredImage(path, 0, 0);
  ASSERT_TRUE(png);
  EXPECT_EQ(*png, entries[0].image);
  EXPECT_LT(extract::testing::FileBytesRead() - before, entries[0].image.size() + 64 * 1024);
  EXPECT_EQ(extract::ReadStoredImage(path, 0, 1), entries[1].image);
  EXPECT_FALSE(extract::ReadStoredImage(path, 0, 2));
  EXPECT_FALSE(extract::ReadStoredImage(path, 1, 0));
}

// A description reads the directory and each image's header, not the images.
TEST_F(StoredFileTest, DescribingReadsOnlyTheHeaders) {
  std::vector<Entry> entries;
  for (int i = 0; i < 8; ++i) entries.push_back(Entry{0, 0, 32, std::uint16_t(i + 1), SolidIconImage(256, 256, Argb(0xFF, 1, 2, 3))});
  const std::string path = Write("many.ico", IcoFile(entries));
  ASSERT_EQ(extract::CountIcons(path), 1u);  // the parse, which makes the icon, is kept for what follows
  const std::uint64_t before = extract::testing::FileBytesRead();
  const auto icon = extract::DescribeStoredIcon(path, 0);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->images.size(), 8u);
  EXPECT_LT(extract::testing::FileBytesRead() - before, 4096u);
}

void ExpectSameIcon(const std::optional<extract::StoredIcon>& a,
                    const std::optional<extract::StoredIcon>& b) {
  ASSERT_EQ(a.has_value(), b.has_value());
  if (!a) return;
  EXPECT_EQ(a->name, b->name);
  ASSERT_EQ(a->images.size(), b->images.size());
  for (std::size_t k = 0; k < a->images.size(); ++k) {
    SCOPED_TRACE(k);
    const extract::StoredImage &x = a->images[k], &y = b->images[k];
    EXPECT_EQ(std::tie(x.width, x.height, x.depth, x.png, x.size),
              std::tie(y.width, y.height, y.depth, y.png, y.size));
  }
}

std::vector<std::optional<extract::StoredIcon>> Every(const auto& source) {
  std::vector<std::optional<extract::StoredIcon>> out;
  source.DescribeEvery([&](unsigned index, std::optional<extract::StoredIcon> icon) {
    EXPECT_EQ(index, out.size());
    out.push_back(std::move(icon));
  });
  return out;
}

// Groups of small images, one after another as resource compilers lay them out.
Bytes ManySmallGroups(std::uint16_t groups, std::uint16_t images_each) {
  std::vector<Resource> resources;
  std::uint16_t id = 1;
  for (std::uint16_t g = 1; g <= groups; ++g) {
    std::vector<Entry> entries;
    for (std::uint16_t k = 0; k < images_each; ++k, ++id)
      entries.push_back(Entry{16, 16, 32, id, SolidIconImage(16, 16, Argb(0xFF, std::uint8_t(g), 0, 0))});
    Add(resources, IconGroup(Name{g, {}}, entries));
  }
  return BuildPe(resources).bytes;
}

// Every icon at once is each icon as it is described alone, in order, whatever the file holds.
TEST_F(StoredFileTest, EveryIconIsEachAsDescribedAlone) {
  std::vector<Resource> program;
  Add(program, IconGroup(Name{0, u"MAINICON"}, ThreeKinds()));
  Add(program, IconGroup(Name{9, {}}, {Entry{48, 48, 8, 7, SolidIconImage(48, 48, 0)}}));
  // A group naming images of the others, and one naming only an image the file does not hold.
  program.push_back({kGroupIconType, Name{10, {}}, 0x409,
                     GroupDirectory({Entry{48, 48, 8, 7, {}}, Entry{32, 32, 32, 2, {}}})});
  program.push_back({kGroupIconType, Name{11, {}}, 0x409, GroupDirectory({Entry{16, 16, 32, 99, {}}})});
  std::vector<NeResource> ne;
  for (NeResource& r : NeIconGroup(5, {Entry{32, 32, 32, 1, SolidIconImage(32, 32, 0)}})) ne.push_back(r);
  for (NeResource& r : NeIconGroup(0, {Entry{16, 16, 32, 2, SolidIconImage(16, 16, 0)}}, "APPICON"))
    ne.push_back(r);
  Dib picture;
  picture.bpp = 24;
  const std::pair<const char*, Bytes> files[] = {
      {"program.dll", BuildPe(program).bytes},
      {"many.dll", ManySmallGroups(300, 3)},  // past one batch of headers
      {"wide.dll", ManySmallGroups(2, 40)},   // groups of more images than are searched in a row
      {"old.dll", BuildNe(ne).bytes},
      {"icons.ico", IcoFile(ThreeKinds())},
      {"picture.bmp", BmpFile(picture)},
  };
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    const ExactBytes exact(bytes);
    const extract::MemoryFile memory(exact.span());
    const extract::Source source(Write(name, bytes));
    ASSERT_GT(memory.Count(), 0u);
    ASSERT_EQ(source.Count(), memory.Count());
    const auto in_memory = Every(memory), in_file = Every(source);
    ASSERT_EQ(in_memory.size(), memory.Count());
    ASSERT_EQ(in_file.size(), memory.Count());
    for (unsigned i = 0; i < memory.Count(); ++i) {
      SCOPED_TRACE(i);
      ExpectSameIcon(in_memory[i], memory.Describe(i));
      ExpectSameIcon(in_file[i], source.Describe(i));
    }
  }
}

// Listing a library reads the headers of images that lie close together at once, and never the
// images that lie apart.
TEST_F(StoredFileTest, EveryIconReadsCloseHeadersTogether) {
  const extract::Source small(Write("small.dll", ManySmallGroups(200, 3)));
  ASSERT_EQ(small.Count(), 200u);
  std::uint64_t reads = extract::testing::FileReads();
  EXPECT_EQ(Every(small).size(), 200u);
  // One a header and one a directory would be 800.
  EXPECT_LT(extract::testing::FileReads() - reads, 100u);

  std::vector<Resource> resources;
  for (std::uint16_t g = 1; g <= 6; ++g)
    Add(resources,
        IconGroup(Name{g, {}}, {Entry{0, 0, 32, g, SolidIconImage(256, 256, Argb(0xFF, 1, 2, 3))}}));
  const Bytes large = BuildPe(resources).bytes;
  const std::size_t image_size = resources.back().data.size();
  const extract::Source apart(Write("large.dll", large));
  ASSERT_EQ(apart.Count(), 6u);
  reads = extract::testing::FileBytesRead();
  const auto icons = Every(apart);
  ASSERT_EQ(icons.size(), 6u);
  ASSERT_TRUE(icons[5]);
  EXPECT_EQ(icons[5]->images.at(0).width, 256);
  EXPECT_LT(extract::testing::FileBytesRead() - reads, image_size);
}

TEST(StoredIconTest, IcoFileGivesItsOwnEntries) {
  const Bytes file = IcoFile(ThreeKinds());
  const auto read = Stored(file, 0, true);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->name, "");
  ExpectThreeKinds(*read);
  EXPECT_EQ(read->ico, file);
}

TEST(StoredIconTest, NeGroupsByNumberAndName) {
  std::vector<NeResource> resources;
  for (NeResource& r : NeIconGroup(5, {Entry{32, 32, 32, 1, SolidIconImage(32, 32, 0)}})) resources.push_back(r);
  for (NeResource& r : NeIconGroup(0, {Entry{16, 16, 32, 2, SolidIconImage(16, 16, 0)}}, "APPICON"))
    resources.push_back(r);
  const Bytes file = BuildNe(resources).bytes;
  const auto first = Stored(file, 0, true);
  const auto second = Stored(file, 1, false);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->name, "5");
  EXPECT_EQ(second->name, "APPICON");
  ASSERT_EQ(first->images.size(), 1u);
  // NE data is padded to its alignment, and the padding is part of the stored image.
  const Bytes image = SolidIconImage(32, 32, 0);
  const Bytes& stored = first->images[0].bytes;
  ASSERT_GE(stored.size(), image.size());
  EXPECT_EQ(Bytes(stored.begin(), stored.begin() + std::ptrdiff_t(image.size())), image);
  EXPECT_EQ(second->images.at(0).width, 16);
}

TEST(StoredIconTest, BitmapFileKeepsNoGroup) {
  Dib picture;
  picture.bpp = 24;
  const auto icon = Stored(BmpFile(picture), 0, true);
  ASSERT_TRUE(icon);
  EXPECT_TRUE(icon->images.empty());
  EXPECT_TRUE(icon->ico.empty());
}

TEST(StoredIconTest, HostileGroupsStayBounded) {
  // A group naming one large image thousands of times: described, but never read out whole.
  std::vector<Entry> entries(4000, Entry{256, 256, 32, 1, {}});
  Bytes directory = GroupDirectory(entries);
  std::vector<Resource> resources = {{kGroupIconType, Name{1, {}}, 0x409, directory},
                                     {kIconType, Name{1, {}}, 0x409, SolidPng(256, 256, 0xFF000000u)}};
  const Bytes repeated = BuildPe(resources).bytes;
  const auto described = Stored(repeated, 0, false);
  ASSERT_TRUE(described);
  EXPECT_EQ(described->images.size(), 4000u);
  EXPECT_FALSE(Stored(repeated, 0, true));

  // Entries whose image is missing are left out.
  std::vector<Resource> missing;
  Add(missing, IconGroup(Name{1, {}}, {Entry{32, 32, 32, 1, SolidIconImage(32, 32, 0)}}));
  missing[0].data = GroupDirectory({Entry{16, 16, 32, 9, {}}, Entry{32, 32, 32, 1, SolidIconImage(32, 32, 0)}});
  const auto kept = Stored(BuildPe(missing).bytes, 0, true);
  ASSERT_TRUE(kept);
  ASSERT_EQ(kept->images.size(), 1u);
  EXPECT_EQ(kept->images[0].width, 32);

  // An .ico entry pointing outside the file.
  Bytes outside = IcoFile({Entry{32, 32, 32, 0, SolidIconImage(32, 32, 0)}, Entry{16, 16, 32, 0, SolidIconImage(16, 16, 0)}});
  Patch32(outside, 6 + 16 + 12, 0xFFFFFF00u);
  const auto cut = Stored(outside, 0, true);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->images.size(), 1u);
}

TEST(StoredImageTest, DecodesMaskAndAlphaToRgba) {
  Dib masked;
  masked.width = masked.height = 2;
  masked.bpp = 24;
  masked.pixel = [](int x, int) { return x == 0 ? Rgb(255, 0, 0) : Rgb(0, 0, 255); };
  masked.transparent = [](int x, int y) { return x == 1 && y == 1; };
  const auto dib = extract::DecodeStoredImage(IconImage(masked));
  ASSERT_TRUE(dib);
  EXPECT_EQ(dib->width, 2);
  // Top row first: red, blue; then red, transparent.
  EXPECT_EQ(dib->rgba, (Bytes{255, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0, 255, 0, 0, 255, 0}));

  const auto png = extract::DecodeStoredImage(SolidPng(3, 1, Argb(0x40, 1, 2, 3)));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->rgba, (Bytes{1, 2, 3, 0x40, 1, 2, 3, 0x40, 1, 2, 3, 0x40}));
  EXPECT_FALSE(extract::DecodeStoredImage(Bytes{1, 2, 3}));
}

TEST(StoredImageTest, ScalingWeighsColoursByAlpha) {
  extract::RgbaImage image{2, 1, {200, 0, 0, 255, 0, 0, 200, 0}};
  const extract::RgbaImage half = extract::ScaleImage(image, 1, 1);
  // The transparent blue pixel lends its coverage, not its colour.
  EXPECT_EQ(half.rgba, (Bytes{200, 0, 0, 128}));
  EXPECT_TRUE(extract::ScaleImage(image, 0, 1).rgba.empty());
}

}  // namespace
}  // namespace extract_test
