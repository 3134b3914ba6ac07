// Icons of PE32, PE32+ and NE files: counts, order, languages and the entry each icon is made from.
#include <string>
#include <vector>

#include "tests/platform/extract/extract_test_support.h"

namespace extract_test {
namespace {

// Builds small PE and NE files from lists of resources, passes their bytes to ExtractAll and
// compares the count and the icons that come back. Images are filled with a single colour, so the
// colour of an icon tells which group, language or entry it was made from. Expected colours are
// listed by position, which checks the order of the icons along with the choice. The parameterized
// suites repeat the same checks for both PE formats, for lists of competing entries and for
// several NE shifts.
constexpr std::uint32_t kRed = Rgb(255, 0, 0);
constexpr std::uint32_t kGreen = Rgb(0, 255, 0);
constexpr std::uint32_t kBlue = Rgb(0, 0, 255);
constexpr std::uint32_t kYellow = Rgb(255, 255, 0);
constexpr std::uint32_t kGray = Rgb(128, 128, 128);

// A group of one 32 x 32 image of one colour under the icon number `id`.
std::vector<Resource> SolidGroup(Name group, std::uint16_t id, std::uint32_t color, std::uint16_t language = 0x409) {
  // The entry announces 32 x 32 while the image itself is only 8 x 8. The tests that use this
  // compare colours, not sizes.
  return IconGroup(std::move(group), {Entry{32, 32, 32, id, SolidIconImage(8, 8, color)}}, language);
}

std::vector<std::uint32_t> Colors(const Extracted& extracted) {
  std::vector<std::uint32_t> out;
  for (const IconOwner& icon : extracted.icons) out.push_back(IconColor(icon.get()));
  return out;
}

class PeFormatTest : public ::testing::TestWithParam<bool> {};

// Named entries come first in a table; within each kind the stored order holds, sorted or not.
TEST_P(PeFormatTest, CountsGroupsInStoredOrder) {
  std::vector<Resource> resources;
  Add(resources, SolidGroup(Name{7, {}}, 1, kBlue));
  Add(resources, SolidGroup(Name{0, u"ZETA"}, 2, kRed));
  Add(resources, SolidGroup(Name{3, {}}, 3, kYellow));
  Add(resources, SolidGroup(Name{0, u"ALPHA"}, 4, kGreen));
  PeOptions options;
  options.plus = GetParam();
  const Extracted got = ExtractAll(BuildPe(resources, options).bytes);
  EXPECT_EQ(got.count, 4u);
  // ZETA stays before ALPHA and 7 before 3, so neither kind is sorted. The named pair moves ahead
  // of the numbered one although 7 was added first.
  EXPECT_EQ(Colors(got), (std::vector<std::uint32_t>{kRed, kGreen, kBlue, kYellow}));
}

TEST_P(PeFormatTest, MakesIconsOfTheIconSizeFromEveryKindOfImage) {
  std::vector<Resource> resources;
  // Group 1 holds an exact 32 x 32 entry, the green one. Groups 2 and 3 have a single image of
  // another size, so their icons reach 32 x 32 only by scaling.
  Add(resources, IconGroup(Name{1, {}}, {Entry{16, 16, 32, 1, SolidIconImage(16, 16, kRed)},
                                         Entry{32, 32, 32, 2, SolidIconImage(32, 32, kGreen)},
                                         Entry{48, 48, 32, 3, SolidIconImage(48, 48, kBlue)},
                                         Entry{256, 256, 32, 4, SolidPng(256, 256, 0xFF000000u | kYellow)}}));
  Add(resources, IconGroup(Name{2, {}}, {Entry{256, 256, 32, 5, SolidPng(256, 256, 0xFF000000u | kYellow)}}));
  Add(resources, IconGroup(Name{3, {}}, {Entry{48, 48, 32, 6, SolidIconImage(48, 48, kBlue)}}));
  PeOptions options;
  options.plus = GetParam();
  const Extracted got = ExtractAll(BuildPe(resources, options).bytes);
  ASSERT_EQ(got.count, 3u);
  for (const IconOwner& icon : got.icons) {
    const IconPixels pixels = ReadIcon(icon.get());
    EXPECT_EQ(pixels.width, 32);
    EXPECT_EQ(pixels.height, 32);
  }
  // A PNG keeps its alpha.
  EXPECT_EQ(Colors(got), (std::vector<std::uint32_t>{kGreen, 0xFF000000u | kYellow, kBlue}));
}

INSTANTIATE_TEST_SUITE_P(Formats, PeFormatTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Pe32Plus" : "Pe32"; });

// A group takes its first language; its images are looked up in the group's language first.
TEST(PeTest, LanguagesOfGroupsAndImages) {
  std::vector<Resource> resources;
  Add(resources, SolidGroup(Name{1, {}}, 1, kRed, 0x409));
  Add(resources, SolidGroup(Name{1, {}}, 2, kGreen, 0x407));
  // Group and images are added separately here because image 5 needs two languages. The blue one
  // in 0x409 is stored first, so yellow can only come from matching the group's 0x407.
  resources.push_back({kGroupIconType, Name{2, {}}, 0x407, GroupDirectory({Entry{32, 32, 32, 5, {}}})});
  resources.push_back({kIconType, Name{5, {}}, 0x409, SolidIconImage(8, 8, kBlue)});
  resources.push_back({kIconType, Name{5, {}}, 0x407, SolidIconImage(8, 8, kYellow)});
  const Extracted got = ExtractAll(BuildPe(resources).bytes);
  // Two groups, not three: the two languages of group 1 count once, and 0x409, stored first, gives
  // red.
  EXPECT_EQ(got.count, 2u);
  EXPECT_EQ(Colors(got), (std::vector<std::uint32_t>{kRed, kYellow}));
}

TEST(PeTest, ImagesInAnotherLanguageStillServe) {
  std::vector<Resource> resources;
  // Image 9 exists only in 0x804, so the lookup in the group's 0x409 finds nothing and has to fall
  // back to another language.
  resources.push_back({kGroupIconType, Name{1, {}}, 0x409, GroupDirectory({Entry{32, 32, 32, 9, {}}})});
  resources.push_back({kIconType, Name{9, {}}, 0x804, SolidIconImage(8, 8, kGreen)});
  EXPECT_EQ(Colors(ExtractAll(BuildPe(resources).bytes)), (std::vector<std::uint32_t>{kGreen}));
}

TEST(PeTest, FileWithoutIconGroupsHoldsNone) {
  // An icon image that no group names doesn't add to the count, and neither does a file built from
  // an empty resource list.
  std::vector<Resource> resources = {{kIconType, Name{1, {}}, 0x409, SolidIconImage(8, 8, kRed)},
                                     {24, Name{1, {}}, 0x409, Bytes(40, 'x')}};
  EXPECT_EQ(ExtractAll(BuildPe(resources).bytes).count, 0u);
  EXPECT_EQ(ExtractAll(BuildPe({}).bytes).count, 0u);
}

struct ChoiceCase {
  const char* name;
  std::vector<Entry> entries;  // images are filled in, each of its own colour
  // Index into `entries`, and equally into kEntryColors.
  std::size_t chosen;
};
void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.name; }

class EntryChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

// One colour per entry position, so a case can have at most five entries.
constexpr std::uint32_t kEntryColors[] = {kRed, kGreen, kBlue, kYellow, kGray};

TEST_P(EntryChoiceTest, TakesNearestThenDeepestThenFirst) {
  std::vector<Entry> entries = GetParam().entries;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Distinct numbers from 1 tie each entry to its own image.
    entries[i].id = std::uint16_t(i + 1);
    entries[i].image = SolidIconImage(4, 4, kEntryColors[i]);
  }
  const Extracted got = ExtractAll(BuildPe(IconGroup(Name{1, {}}, entries)).bytes);
  // Stops the test before icons[0] is read from an empty list.
  ASSERT_EQ(got.count, 1u);
  EXPECT_EQ(IconColor(got.icons[0].get()), kEntryColors[GetParam().chosen]);
}

// Distances are from 32 x 32 and add up over both sides: 48 x 48 is 16 + 16 = 32 off, 32 x 16 only
// 16, so the second wins. 16 and 48 are equally far, as are 24 and 40, which leaves depth and then
// position to decide. A zero side read as 256 is 224 off and loses to 200, which is 168 off; read
// as 0 it would be 32 off and win. With a depth of 0, 16 colours count as deeper than 2.
INSTANTIATE_TEST_SUITE_P(
    Entries, EntryChoiceTest,
    ::testing::Values(
        ChoiceCase{"UsualSizes", {Sized(16, 16, 32), Sized(48, 48, 32), Sized(32, 32, 32), Sized(256, 256, 32)}, 2},
        ChoiceCase{"DeepestOfTheNearest", {Sized(32, 32, 4), Sized(32, 32, 8), Sized(32, 32, 32), Sized(32, 32, 24)}, 2},
        ChoiceCase{"DistanceBeforeDepth", {Sized(16, 16, 32), Sized(24, 24, 4)}, 1},
        ChoiceCase{"EqualDistanceDeeperWins", {Sized(16, 16, 8), Sized(48, 48, 32)}, 1},
        ChoiceCase{"EqualEverythingFirstWins", {Sized(24, 24, 8), Sized(40, 40, 8)}, 0},
        ChoiceCase{"DepthAbove32Ignored", {Sized(32, 32, 64), Sized(32, 32, 8)}, 1},
        ChoiceCase{"SideByteZeroIs256", {Sized(0, 0, 32), Sized(200, 200, 32)}, 1},
        ChoiceCase{"BothSidesCount", {Sized(48, 48, 32), Sized(32, 16, 32)}, 1},
        ChoiceCase{"DepthFromColourCount", {Sized(32, 32, 0, 2), Sized(32, 32, 0, 16)}, 1}),
    [](const auto& info) { return info.param.name; });

TEST(NeTest, MissingImageNumberGivesNoIcon) {
  std::vector<NeResource> resources = NeIconGroup(1, {Entry{32, 32, 32, 4, SolidIconImage(8, 8, kRed)}});
  // The group still refers to image 4, which no longer exists. It is counted all the same, and its
  // place in the list holds an empty icon.
  resources.back().id = 5;
  const Extracted got = ExtractAll(BuildNe(resources).bytes);
  EXPECT_EQ(got.count, 1u);
  EXPECT_FALSE(got.icons.at(0));
}

class NeShiftTest : public ::testing::TestWithParam<std::uint16_t> {};

TEST_P(NeShiftTest, CountsGroupsInStoredOrderAndChoosesTheEntry) {
  std::vector<NeResource> resources;
  for (NeResource& r : NeIconGroup(2, {Entry{32, 32, 32, 1, SolidIconImage(8, 8, kRed)}})) resources.push_back(r);
  // The named group is stored between two numbered ones and keeps that place, unlike in PE files,
  // where names come first. Its 32 x 32 entry gives the green in the middle.
  for (NeResource& r : NeIconGroup(0, {Entry{16, 16, 4, 2, SolidIconImage(16, 16, kBlue)},
                                       Entry{32, 32, 32, 3, SolidIconImage(32, 32, kGreen)},
                                       Entry{48, 48, 32, 4, SolidIconImage(48, 48, kYellow)}},
                                   "MAIN"))
    resources.push_back(r);
  for (NeResource& r : NeIconGroup(1, {Entry{32, 32, 32, 5, SolidIconImage(8, 8, kBlue)}})) resources.push_back(r);
  const Extracted got = ExtractAll(BuildNe(resources, GetParam()).bytes);
  EXPECT_EQ(got.count, 3u);
  EXPECT_EQ(Colors(got), (std::vector<std::uint32_t>{kRed, kGreen, kBlue}));
}

// In the NE format the shift sets the unit of resource offsets, so these are units of 1, 16 and
// 512 bytes. The result must be the same for all three.
INSTANTIATE_TEST_SUITE_P(Shifts, NeShiftTest, ::testing::Values(0, 4, 9));

TEST(NeTest, TypesInEitherOrder) {
  std::vector<NeResource> resources = NeIconGroup(1, {Entry{32, 32, 32, 7, SolidIconImage(8, 8, kGreen)}});
  // One group with one entry gives two resources, the group and its image. Swapping them reverses
  // the order in which the two types are stored, and the group must still find image 7.
  std::swap(resources[0], resources[1]);
  EXPECT_EQ(Colors(ExtractAll(BuildNe(resources).bytes)), (std::vector<std::uint32_t>{kGreen}));
}

}  // namespace
}  // namespace extract_test
