// What the conversion pages write: names, bytes and pixels of the outputs, and existing outputs.
#include "platform/byte_order.h"
#include "resources/embedded.h"
#include "platform/fs/testing.h"
#include "tests/app/convert_support.h"
#include "tests/desktop/paint_counter.h"

#include <QAbstractScrollArea>

namespace convert_test {
namespace {

using platform::LoadLE16;
using platform::LoadLE32;
using imaging_test::Dib;
using imaging_test::Entry;

// The template index the device matches each of its 16 colours to (black 0, white 255).
constexpr std::array<std::uint8_t, 16> kTemplateIndex = {0,   1,   2,   3,   4,   5,   6,   248,
                                                         7,   249, 250, 251, 252, 253, 254, 255};
// This equals kTemplateIndex[15]. It is what an output pixel holds where the icon left the
// template's background showing.
constexpr std::uint8_t kWhite = 255;

// Wraps one DIB as an icon file with a single entry. The directory holds width and height in a
// byte each, so a side of 256 or more would wrap; the largest used here is 48.
Bytes IcoFile(const Dib& dib) {
  Entry entry;
  entry.width = static_cast<std::uint8_t>(dib.width);
  entry.height = static_cast<std::uint8_t>(dib.height);
  // The colour word is the palette size: 4 bits give 16 and 8 bits give 256, which no longer fits
  // a byte but does fit these 16 bits. Deeper images have no palette size to state and get 0.
  entry.color_word = dib.bit_count <= 8 ? static_cast<std::uint16_t>(1u << dib.bit_count) : 0;
  entry.data = imaging_test::DibBytes(dib);
  return imaging_test::IcoBytes({entry});
}

// The stored template's BMP file: its header and colour table start every written file.
Bytes TemplateBmp() {
  // A missing resource is reported here and yields empty bytes, so that the size check in
  // ExpectTemplatePixels stops the comparison before anything is read from them.
  const auto data = resources::Find("template.dfmdata");
  EXPECT_TRUE(data.has_value());
  return data ? Bytes(data->begin() + 12, data->end()) : Bytes();  // class name and length first
}

// Compares a whole written bitmap with the template's header and with `expected` for each pixel.
// The size is fixed: 14 bytes of file header, 40 of info header and 256 colours of 4 bytes make
// 1078, and 32 x 32 one-byte pixels bring it to 2102. A failed ASSERT leaves this helper alone;
// the calling test runs on.
void ExpectTemplatePixels(const Bytes& bmp, const std::function<std::uint8_t(int, int)>& expected) {
  ASSERT_EQ(bmp.size(), 2102u);
  const Bytes stored = TemplateBmp();
  ASSERT_EQ(stored.size(), 2102u);
  // The size checks above must come first, since std::equal reads 1078 bytes from both buffers
  // without looking at their ends.
  EXPECT_TRUE(std::equal(bmp.begin(), bmp.begin() + 1078, stored.begin())) << "header and colour table";
  int wrong = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const std::uint8_t got = imaging_test::TemplatePixel(bmp, x, y);
      // The order of the conditions matters: `wrong` grows for each differing pixel, but just the
      // first five are printed. A wholly wrong picture gives five lines and a final count of 1024.
      if (got != expected(x, y) && ++wrong <= 5) {
        ADD_FAILURE() << "(" << x << ", " << y << "): " << int{got} << " instead of " << int{expected(x, y)};
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

// A written .ico of one 16-colour image, decoded: colour and mask bit of each pixel.
struct IcoImage {
  int width = 0;
  int height = 0;
  // Both vectors are filled row by row from the top, whatever the order in the file. They stay
  // empty when ReadSixteenColourIco finds the file too short, so check the size before calling
  // Color.
  std::vector<gdi::COLORREF> colors;
  std::vector<bool> mask;
  // No range check is made here. In a 32 pixel wide image, (7, 7) is element 7 * 32 + 7 = 231.
  gdi::COLORREF Color(int x, int y) const { return colors[static_cast<std::size_t>(y * width + x)]; }
};

// Decodes the icon by hand, without the program's own reader, and checks the directory against the
// image header on the way. It returns a value, so gtest's ASSERT macros cannot be used; EXPECT
// plus an early return takes their place. The least size, 62, is 6 bytes of file header, 16 of
// directory entry and 40 of image header.
IcoImage ReadSixteenColourIco(const Bytes& ico) {
  IcoImage image;
  EXPECT_GE(ico.size(), 62u);
  if (ico.size() < 62) return image;
  EXPECT_EQ(LoadLE16(ico, 0), 0u);
  EXPECT_EQ(LoadLE16(ico, 2), 1u);
  EXPECT_EQ(LoadLE16(ico, 4), 1u) << "one image";
  // The single directory entry starts at byte 6, with the data size 8 bytes into it (14) and the
  // data offset 12 bytes into it (18).
  const std::size_t at = LoadLE32(ico, 18);
  // The image has to reach exactly to the end of the file, with nothing after it.
  EXPECT_EQ(LoadLE32(ico, 14), ico.size() - at);
  image.width = static_cast<int>(LoadLE32(ico, at + 4));
  // The header of an icon image counts the colour rows and the mask rows together, so a picture 32
  // high is stored as 64.
  image.height = static_cast<int>(LoadLE32(ico, at + 8)) / 2;
  EXPECT_EQ(ico[6], image.width);
  EXPECT_EQ(ico[7], image.height);
  EXPECT_EQ(ico[8], 16) << "colours in the directory";
  EXPECT_EQ(LoadLE16(ico, at + 14), 4u) << "bits per pixel";
  const std::size_t table = at + 40;
  // Rows are padded to whole 4-byte units. At a width of 32, a colour row takes (128 + 31) / 32 *
  // 4 = 16 bytes and a mask row (32 + 31) / 32 * 4 = 4.
  const std::size_t xor_row = static_cast<std::size_t>((image.width * 4 + 31) / 32 * 4);
  const std::size_t and_row = static_cast<std::size_t>((image.width + 31) / 32 * 4);
  // The colour table is 16 entries of 4 bytes; the colour rows follow it and the mask rows follow
  // them.
  const std::size_t pixels = table + 64;
  const std::size_t masks = pixels + xor_row * static_cast<std::size_t>(image.height);
  EXPECT_EQ(ico.size(), masks + and_row * static_cast<std::size_t>(image.height));
  // EXPECT does not stop the function, so this return is what keeps the loops below from reading
  // past the end of a short file.
  if (ico.size() < masks + and_row * static_cast<std::size_t>(image.height)) return image;
  for (int y = 0; y < image.height; ++y) {
    // Rows are stored bottom first: in a picture 32 high, the top line y = 0 is stored row 31.
    const std::size_t row = static_cast<std::size_t>(image.height - 1 - y);
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t byte = ico[pixels + row * xor_row + static_cast<std::size_t>(x / 2)];
      // Two pixels share a byte, the left one in the high half. Pixel x = 5 is the low half of
      // byte 2.
      const std::size_t index = x % 2 == 0 ? byte >> 4 : byte & 15;
      const std::size_t q = table + 4 * index;
      // Table entries are stored as blue, green, red and an unused byte, so red is read from q +
      // 2.
      image.colors.push_back(gdi::RGB(ico[q + 2], ico[q + 1], ico[q]));
      // The leftmost of eight pixels is the highest bit: x = 10 is read from byte 1, shifted right
      // by 5.
      image.mask.push_back((ico[masks + row * and_row + static_cast<std::size_t>(x / 8)] >> (7 - x % 8)) & 1);
    }
  }
  return image;
}

TEST_F(ConvertTest, OutputNamesFollowTheInputNames) {
  struct Case {
    int page;
    const char* input;
    const char* output;
  };
  // Only the last extension is dropped, in either case: "a.b.ico" gives "a.b.BMP". A dot in a
  // folder's name must not count as one, as "图.标/猫咪" shows. Page 3 writes ".BMP" in capitals and
  // page 4 ".ico" in small letters.
  const Case cases[] = {
      {3, "Cat.ico", "Cat.BMP"}, {3, "a.b.ico", "a.b.BMP"},         {3, "Cat.ICO", "Cat.BMP"},
      {3, "Cat", "Cat.BMP"},     {3, "图.标/猫咪.ico", "猫咪.BMP"}, {3, "猫.咪.ico", "猫.咪.BMP"},
      {4, "Cat.bmp", "Cat.ico"}, {4, "Cat.BMP", "Cat.ico"},         {4, "a.b.bmp", "a.b.ico"},
      {4, "Cat", "Cat.ico"},     {4, "图.标/猫咪", "猫咪.ico"},
  };
  const Bytes bmp = Bmp24([](int x, int) { return x < 16 ? gdi::RGB(255, 0, 0) : gdi::RGB(0, 0, 255); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    // The folder is emptied each round. Several cases make the same "Cat.BMP", which would
    // otherwise raise the overwrite question, and OutputNames must list this round's file alone.
    std::filesystem::remove_all(Out());
    std::filesystem::create_directory(Out());
    Pick(c.page, {Put(c.input, c.page == 3 ? SolidIco() : bmp)});
    // The list shows the file name with its extension but without its folder.
    EXPECT_EQ(Rows(c.page), QStringList{QString::fromStdString(std::filesystem::path(c.input).filename())});
    Start(c.page);
    EXPECT_EQ(OutputNames(), std::vector<std::string>{c.output});
  }
  EXPECT_TRUE(services.error_report.shown.empty());
  EXPECT_TRUE(services.confirm.asked.empty());
}

TEST_F(ConvertTest, EveryBmpIsTheTemplateWithTheIconDrawnInItsCorner) {
  // Slanted bands that run through all 16 colour indices, so a shifted or mirrored picture does
  // not match by chance.
  const auto pattern = [](int x, int y) { return static_cast<std::uint32_t>((x / 3 + y) % 16); };
  struct Case {
    const char* name;
    Dib dib;
    std::function<std::uint8_t(int, int)> expected;
  };
  // A 16 x 16 icon keeps its size in the top left corner and leaves the rest white. A 48 x 48 one
  // is not shrunk: its first 32 rows and columns are what is expected.
  const Case cases[] = {
      {"small_8bit.ico", Dib{.width = 16, .height = 16, .bit_count = 8, .pixel = pattern},
       [&](int x, int y) { return x < 16 && y < 16 ? kTemplateIndex[pattern(x, y)] : kWhite; }},
      // Transparent black shows the white template; a masked colour inverts it.
      {"masked_4bit.ico",
       Dib{.width = 32,
           .height = 32,
           .bit_count = 4,
           .pixel = [](int x, int) { return x == 3   ? 0u
                                            : x == 5 ? 12u
                                                     : 9u; },
           .transparent = [](int x, int) { return x == 3 || x == 5; }},
       [](int x, int) -> std::uint8_t {
         // Column 5 is masked with colour 12, so the white below is inverted by it: 255 ^ 252 = 3.
         // Column 3 is masked black, and 255 ^ 0 leaves white.
         return x == 3 ? kWhite : x == 5 ? kWhite ^ kTemplateIndex[12] : kTemplateIndex[9];
       }},
      {"large_32bit.ico",
       Dib{.width = 48,
           .height = 48,
           .bit_count = 32,
           .pixel = [](int x,
                       int y) { return 0xFF000000u | (x < y ? gdi::RGB(0, 255, 0) : gdi::RGB(0, 0, 255)); }},
       [](int x, int y) { return x < y ? kTemplateIndex[10] : kTemplateIndex[12]; }},
      {"mono.ico",
       Dib{.width = 32, .height = 32, .bit_count = 1, .pixel = [](int x, int y) { return (x ^ y) & 1u; }},
       [](int x, int y) -> std::uint8_t { return (x ^ y) & 1 ? kWhite : 0; }},
  };
  std::vector<std::string> inputs;
  for (const Case& c : cases) inputs.push_back(Put(c.name, IcoFile(c.dib)));
  inputs.push_back(Put("logo.ico", [] {
    const auto logo = resources::Find("logo.ico");
    return logo ? Bytes(logo->begin(), logo->end()) : Bytes();
  }()));
  // All five icons go through one run, so something left over from one picture in the next would
  // show as wrong pixels.
  Pick(3, inputs);
  Start(3);
  // The streamed text is evaluated only when the assertion fails, so shown[0] is not touched while
  // the list is empty.
  ASSERT_TRUE(services.error_report.shown.empty()) << services.error_report.shown[0].text.toStdString();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = (Out() / std::filesystem::path(c.name).replace_extension(".BMP")).string();
    ExpectTemplatePixels(imaging_test::ReadFile(out), c.expected);
  }
  const Bytes logo = imaging_test::ReadFile((Out() / "logo.BMP").string());
  ASSERT_EQ(logo.size(), 2102u);
  // The logo's pixels are not spelled out here; it is enough that not all 1024 of them are the
  // bare template's white.
  EXPECT_NE(std::count(logo.begin() + 1078, logo.end(), kWhite), 1024) << "the logo was drawn";
}

TEST_F(ConvertTest, ExistingBmpIsReplacedOnlyAfterOk) {
  struct Case {
    ui::Answer answer;
    bool replaced;
  };
  for (const Case& c : {Case{ui::Answer::Cancel, false}, Case{ui::Answer::Ok, true}}) {
    SCOPED_TRACE(c.replaced);
    const std::string target = (Out() / "Cat.BMP").string();
    // Written anew each round, so that both answers meet the same existing file.
    imaging_test::WriteFile(target, {'o', 'l', 'd'});
    services.confirm.asked.clear();
    services.confirm.Script({c.answer});
    Pick(3, {Put("Cat.ico", SolidIco(9))});
    // The watch has to be in place before the run, as it records the gauge's value at each paint
    // event it sees.
    const auto watch = WatchGauge(3);
    Start(3);
    // ASSERT rather than EXPECT, because the lines below index asked[0].
    ASSERT_EQ(services.confirm.asked.size(), 1u);
    EXPECT_EQ(services.confirm.asked[0].owner, window.get());
    EXPECT_EQ(services.confirm.asked[0].caption, Q("保存文件"));
    EXPECT_EQ(services.confirm.asked[0].text, Q("文件同名, 是否覆盖?"));
    EXPECT_EQ(services.confirm.asked[0].detail, Q("Cat.BMP")) << "the file asked about";
    if (c.replaced) {
      ExpectTemplatePixels(imaging_test::ReadFile(target), [](int, int) { return kTemplateIndex[9]; });
    } else {
      EXPECT_EQ(imaging_test::ReadFile(target), (Bytes{'o', 'l', 'd'}));
    }
    // Either way the entry has left and the run completed.
    EXPECT_EQ(watch->Progress().back(), 500);
    EXPECT_TRUE(window->ico_queue.empty());
    EXPECT_EQ(window->list_clb->count(), 0);
    // The hint counts the files written, as page 4's does.
    EXPECT_EQ(widgets::Hint(window->list_clb), c.replaced ? Q("已完成1个文件的转换！") : Q("已完成0个文件的转换！"));
  }
}


TEST_F(ConvertTest, TheQueueIsDrawnAgainOnlyWhenTheRunAsksOrEnds) {
  for (int page : {3, 4}) {
    SCOPED_TRACE(page);
    const bool icons = page == 3;
    std::vector<std::string> inputs;
    for (const char* name : {"a", "b", "c"})
      inputs.push_back(Put(std::string(name) + (icons ? ".ico" : ".bmp"), icons ? SolidIco(9) : Bmp24([](int, int) { return gdi::RGB(255, 0, 0); })));
    // The second output is there already: its question comes in the middle of the run.
    imaging_test::WriteFile((Out() / (icons ? "b.BMP" : "b.ico")).string(), {'o', 'l', 'd'});
    Pick(page, inputs);
    // Paints still pending from picking the files are dealt with here, before the counter is
    // installed, so that it counts those of the run alone.
    QApplication::processEvents();
    QWidget* list = Page(page).list;
    desktop_test::PaintCounter viewport;
    // A scroll area's contents are painted on its viewport, so the paint events arrive there and
    // not at the list widget itself.
    static_cast<QAbstractScrollArea*>(list)->viewport()->installEventFilter(&viewport);
    std::vector<std::pair<bool, int>> at_question;
    // Notes, at the moment of the question, whether the list accepts updates and how often it has
    // been painted. The expected {true, 0} means that updates are back on by then, with no paint
    // so far.
    services.confirm.SetWhileOpen([&] { at_question.emplace_back(list->updatesEnabled(), viewport.paints); });
    services.confirm.Script({ui::Answer::Cancel});
    Start(page);
    // Each file's gauge step is drawn at once; the list is not drawn with it, only once the run
    // completes (empty, under the completion message).
    EXPECT_EQ(at_question, (std::vector<std::pair<bool, int>>{{true, 0}}));
    EXPECT_EQ(viewport.paints, 1);
    EXPECT_TRUE(list->updatesEnabled());
    EXPECT_EQ(Page(page).list->count(), 0);
    // The callback holds references to this round's locals, while `services` outlives them, so it
    // must be taken out before they go.
    services.confirm.SetWhileOpen({});
  }
}

// The output folder starts empty, so the first Cat.BMP is written unasked and the second input
// meets it. After OK the file holds colour 12, that of the second.
TEST_F(ConvertTest, SameNameTwiceInOneBatchAsksAtTheSecond) {
  const std::string red = Put("one/Cat.ico", SolidIco(9));
  const std::string blue = Put("two/Cat.ico", SolidIco(12));
  services.confirm.Script({ui::Answer::Ok});
  Pick(3, {red, blue});
  Start(3);
  EXPECT_EQ(services.confirm.asked.size(), 1u);
  ExpectTemplatePixels(imaging_test::ReadFile((Out() / "Cat.BMP").string()),
                       [](int, int) { return kTemplateIndex[12]; });
}

TEST_F(ConvertTest, EachQuestionComesWithItsOwnFileShown) {
  // Enough files for the bitmaps to be written while the next file is read and drawn aside; every
  // tenth output is there already, and its question must come with that file's icon in the window.
  std::vector<std::string> inputs;
  for (int i = 0; i < 80; ++i) {
    const std::string name = "f" + std::to_string(i);
    // Colours repeat every 16 files, so neighbouring files differ and a picture shown too early or
    // too late is noticed.
    inputs.push_back(Put(name + ".ico", SolidIco(std::uint8_t(i % 16))));
    if (i % 10 == 3) imaging_test::WriteFile((Out() / (name + ".BMP")).string(), {'o', 'l', 'd'});
  }
  std::vector<int> shown;
  services.confirm.SetWhileOpen([&] {
    imaging::TMemoryStream bytes;
    window->Image2->Picture().Graphic()->WriteToStream(bytes);
    const auto data = bytes.Data();
    // Byte 1078 is the first pixel after the header and colour table. Looking up its position in
    // kTemplateIndex turns it back into the icon's colour index: 248 is found at 7. One pixel is
    // enough, as each icon is a single colour.
    shown.push_back(std::find(kTemplateIndex.begin(), kTemplateIndex.end(), data[1078]) - kTemplateIndex.begin());
  });
  const ui::Answer ok = ui::Answer::Ok;
  services.confirm.Script({ok, ok, ok, ok, ok, ok, ok, ok});
  Pick(3, inputs);
  Start(3);
  services.confirm.SetWhileOpen({});
  // The questions come for files 3, 13, 23, 33, 43, 53, 63 and 73; their numbers modulo 16 are the
  // values listed, for example 23 % 16 = 7.
  EXPECT_EQ(shown, (std::vector<int>{3, 13, 7, 1, 11, 5, 15, 9}));
  for (int i = 0; i < 80; ++i) {
    SCOPED_TRACE(i);
    ExpectTemplatePixels(imaging_test::ReadFile((Out() / ("f" + std::to_string(i) + ".BMP")).string()),
                         [i](int, int) { return kTemplateIndex[std::size_t(i % 16)]; });
  }
  EXPECT_TRUE(window->ico_queue.empty());
}

TEST_F(ConvertTest, EveryIcoIsOneSixteenColourImageOfTheBitmap) {
  // Colours the 16-colour table holds exactly, in bands and a diagonal.
  const auto color = [](int x, int y) -> gdi::COLORREF {
    // A flip of either axis moves the diagonal. Swapping the axes would leave it in place, but
    // would change the bands, which are 4 wide and 8 high.
    if (x == y) return gdi::RGB(255, 255, 255);
    return imaging_test::kDeviceColors[static_cast<std::size_t>((x / 4 + y / 8) % 15)];
  };
  Pick(4, {Put("bands.bmp", Bmp24(color))});
  Start(4);
  const Bytes ico = imaging_test::ReadFile((Out() / "bands.ico").string());
  // 22 bytes of directory, 40 of header, 64 of colour table, 32 * 16 = 512 of colour rows and 32 *
  // 4 = 128 of mask rows make 766.
  EXPECT_EQ(ico.size(), 766u);
  const IcoImage image = ReadSixteenColourIco(ico);
  ASSERT_EQ(image.width, 32);
  ASSERT_EQ(image.height, 32);
  int wrong = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      if (image.Color(x, y) != color(x, y) && ++wrong <= 5) ADD_FAILURE() << "(" << x << ", " << y << ")";
    }
  }
  EXPECT_EQ(wrong, 0);
  // The picture of Image3 holds the icon written last.
  EXPECT_EQ(window->Image3->Picture().Graphic()->ClassName(), "TIcon");
}

TEST_F(ConvertTest, ExistingIcoIsReplacedOnlyAfterOk) {
  const std::string red = Put("one/Cat.bmp", Bmp24([](int, int) { return gdi::RGB(255, 0, 0); }));
  const std::string blue = Put("two/Cat.bmp", Bmp24([](int, int) { return gdi::RGB(0, 0, 255); }));
  const std::string target = (Out() / "Cat.ico").string();
  imaging_test::WriteFile(target, {'o', 'l', 'd'});
  services.confirm.Script({ui::Answer::Cancel});
  Pick(4, {red});
  Start(4);
  ASSERT_EQ(services.confirm.asked.size(), 1u);
  EXPECT_EQ(services.confirm.asked[0].owner, window.get());
  EXPECT_EQ(services.confirm.asked[0].caption, Q("保存文件"));
  EXPECT_EQ(services.confirm.asked[0].text, Q("文件同名, 是否覆盖?"));
  EXPECT_EQ(imaging_test::ReadFile(target), (Bytes{'o', 'l', 'd'}));
  EXPECT_TRUE(window->bmp_queue.empty());
  EXPECT_EQ(window->FlatGauge1->Progress(), 500);
  EXPECT_EQ(services.message.shown.back().text, Q("完成转换!")) << "a cancel is no failure";
  EXPECT_EQ(widgets::Hint(window->icolist_clb), Q("已完成0个文件的转换！"));

  // Two inputs of one name: the first output meets the second input, which asks again.
  services.confirm.Script({ui::Answer::Ok, ui::Answer::Ok});
  // With the old file gone, red is written unasked, and it is blue that meets an existing output.
  std::filesystem::remove(target);
  Pick(4, {red, blue});
  Start(4);
  // `asked` was not cleared, so the count includes the question from the first half: one there and
  // one here.
  EXPECT_EQ(services.confirm.asked.size(), 2u);
  const IcoImage image = ReadSixteenColourIco(imaging_test::ReadFile(target));
  // Guards the Color call below: a file that could not be decoded leaves `colors` empty.
  ASSERT_EQ(image.colors.size(), 1024u);
  EXPECT_EQ(image.Color(7, 7), gdi::RGB(0, 0, 255)) << "the second file's icon";
  EXPECT_EQ(widgets::Hint(window->icolist_clb), Q("已完成2个文件的转换！"));
}

TEST_F(ConvertTest, FilesWithoutAnIconAreNamedInTheCompletionMessage) {
  const Bytes bmp = Bmp24([](int, int) { return gdi::RGB(0, 128, 0); });
  // The two bad inputs stand between good ones, so d.ico proves that the run goes on after them.
  // missing.bmp is a path with no file behind it.
  const std::vector<std::string> inputs = {Put("a.bmp", bmp), Put("junk.bmp", Bytes(100, 'j')),
                                           (In() / "missing.bmp").string(), Put("d.bmp", bmp)};
  Pick(4, inputs);
  const auto watch = WatchGauge(4);
  Start(4);
  EXPECT_TRUE(services.error_report.shown.empty());
  // Skipped files move the gauge as well: 500 over four inputs is 125 a file.
  EXPECT_EQ(watch->Progress(), (std::vector<int>{125, 250, 375, 500}));
  EXPECT_EQ(OutputNames(), (std::vector<std::string>{"a.ico", "d.ico"}));
  ASSERT_EQ(services.message.shown.size(), 1u);
  EXPECT_EQ(services.message.shown[0].text,
            Q("完成转换!\n以下2个文件没有转换：\njunk.bmp（不是位图）\nmissing.bmp（文件不存在）"));
  EXPECT_EQ(widgets::Hint(window->icolist_clb), Q("已完成2个文件的转换！"));

  // The next run starts a new account: all written, the plain completion message and hint.
  Pick(4, {inputs[0]});
  // a.ico is there from the first run, so this one needs an answer to its question.
  services.confirm.Script({ui::Answer::Ok});
  Start(4);
  EXPECT_EQ(services.message.shown.back().text, Q("完成转换!"));
  EXPECT_EQ(widgets::Hint(window->icolist_clb), Q("已完成1个文件的转换！"));
}

TEST_F(ConvertTest, MoreThanTenSkippedFilesAreCutShort) {
  std::vector<std::string> inputs;
  QString expected = Q("完成转换!\n以下12个文件没有转换：");
  for (int i = 0; i < 12; ++i) {
    const std::string name = "bad" + std::to_string(i) + ".bmp";
    inputs.push_back(Put(name, Bytes(10, 'x')));
    // The message names ten files at most but its heading gives the full count: bad0 to bad9 are
    // listed, and an ellipsis stands for bad10 and bad11.
    if (i < 10) expected += "\n" + QString::fromStdString(name) + Q("（不是位图）");
  }
  // Placed last, so its icon is written only if the run gets past all twelve bad files.
  inputs.push_back(Put("good.bmp", Bmp24([](int, int) { return gdi::RGB(0, 0, 0); })));
  Pick(4, inputs);
  Start(4);
  ASSERT_EQ(services.message.shown.size(), 1u);
  EXPECT_EQ(services.message.shown[0].text, expected + Q("\n……"));
  EXPECT_EQ(widgets::Hint(window->icolist_clb), Q("已完成1个文件的转换！"));
}

// Three runs over one queue. In the first, replacing Cat fails and both entries stay; in the
// second, Cat is cancelled and leaves, and New fails and stays; in the third, with the fault gone,
// New is written. The queue thus holds 2, then 1 entry after the failed runs.
TEST_F(ConvertTest, FullDiskStopsTheRunAndLosesNothing) {
  for (int page : {3, 4}) {
    SCOPED_TRACE(page);
    std::filesystem::remove_all(Out());
    std::filesystem::create_directory(Out());
    const std::string ext = page == 3 ? ".BMP" : ".ico";
    const Bytes old = {'o', 'l', 'd'};
    imaging_test::WriteFile((Out() / ("Cat" + ext)).string(), old);
    const Bytes input = page == 3 ? SolidIco(9) : Bmp24([](int, int) { return gdi::RGB(1, 2, 3); });
    const std::string in_ext = page == 3 ? ".ico" : ".bmp";
    Pick(page, {Put("Cat" + in_ext, input), Put("New" + in_ext, input)});
    // Cleared for each page, because the counts of 1 and 2 below start from none.
    services.error_report.shown.clear();
    // Both answers are for Cat, one in each of the first two runs. New has no existing output and
    // uses up none.
    services.confirm.Script({ui::Answer::Ok, ui::Answer::Cancel});
    {
      fs::testing::Fault full(fs::testing::Step::Write, ENOSPC, 50);
      Start(page);  // replacing Cat: OK, then the disk is full
      ASSERT_EQ(services.error_report.shown.size(), 1u);
      EXPECT_EQ(services.error_report.shown[0].text, Q("Stream write error."));
      // The user agreed to the replacement, yet the old bytes must survive when the new ones
      // cannot be written in full.
      EXPECT_EQ(imaging_test::ReadFile((Out() / ("Cat" + ext)).string()), old);
      EXPECT_EQ(Page(page).queue->size(), 2u);
      Start(page);  // Cat cancelled this time; New meets the full disk at a new name
      EXPECT_EQ(services.error_report.shown.size(), 2u);
      EXPECT_EQ(OutputNames(), std::vector<std::string>{"Cat" + ext}) << "no piece of New, no temporary file";
      EXPECT_EQ(Page(page).queue->size(), 1u);
    }
    // The fault went out of scope with the block above, so writing works again. The error count
    // stays at 2.
    Start(page);
    EXPECT_EQ(services.error_report.shown.size(), 2u);
    EXPECT_EQ(OutputNames(), (std::vector<std::string>{"Cat" + ext, "New" + ext}));
    EXPECT_EQ(imaging_test::ReadFile((Out() / ("Cat" + ext)).string()), old);
  }
}

}  // namespace
}  // namespace convert_test

namespace convert_test {
namespace {

Bytes GreenBmp() { return Bmp24([](int, int) { return gdi::RGB(0, 128, 0); }); }

TEST_F(ConvertTest, EachUnconvertedFileIsNamedWithWhy) {
  Bytes cut = GreenBmp();
  // The file still opens like a bitmap, which is why it is reported as incomplete and not as
  // something other than a bitmap.
  cut.resize(40);  // a bitmap's header, its pixels cut off
  Bytes two_bits = GreenBmp();
  two_bits[28] = 2;  // the bit count: no bitmap has 2 bits a pixel
  // A folder whose name ends like a bitmap's, so the extension alone cannot tell it from a file.
  std::filesystem::create_directories(In() / "folder.bmp");
  const struct {
    std::string path;
    const char* shown;
  } cases[] = {
      {Put("empty.bmp", {}), "empty.bmp（空文件）"},
      {Put("text.bmp", Bytes(100, 'j')), "text.bmp（不是位图）"},
      {Put("cut.bmp", cut), "cut.bmp（文件不完整）"},
      {Put("two.bmp", two_bits), "two.bmp（不支持的颜色位数）"},
      {(In() / "missing.bmp").string(), "missing.bmp（文件不存在）"},
      {(In() / "folder.bmp").string(), "folder.bmp（是文件夹）"},
  };
  std::vector<std::string> inputs = {Put("good.bmp", GreenBmp())};
  // Six names stay under the limit of ten, so the message lists them all, in the order of the
  // inputs.
  QString expected = Q("完成转换!\n以下6个文件没有转换：");
  for (const auto& c : cases) {
    inputs.push_back(c.path);
    expected += Q("\n") + Q(c.shown);
  }
  Pick(4, inputs);
  Start(4);
  EXPECT_TRUE(services.error_report.shown.empty());
  ASSERT_EQ(services.message.shown.size(), 1u);
  EXPECT_EQ(services.message.shown[0].text, expected);
  EXPECT_EQ(widgets::Hint(window->icolist_clb), Q("已完成1个文件的转换！"));
}

TEST_F(ConvertTest, EachRunListsOnlyItsOwnUnconvertedFiles) {
  const std::string junk = Put("junk.bmp", Bytes(100, 'j'));
  const std::string good = Put("good.bmp", GreenBmp());
  const std::string blocked = Put("blocked.bmp", GreenBmp());
  const struct {
    const char* name;
    // Clearing the queue drops what the stopped run left. Removing the blocking folder instead
    // lets blocked.bmp be converted in the next run. Either way that run has nothing of its own to
    // report.
    std::function<void()> between;  // after the stopped run, before the good file's run
  } cases[] = {
      {"a cleared queue", [&] { window->icolist_clb->actions().at(1)->trigger(); }},
      {"the rest run on", [&] { std::filesystem::remove(Out() / "blocked.ico"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    services.message.shown.clear();
    services.error_report.shown.clear();
    // The junk file is skipped, then a folder where blocked's icon goes stops the run.
    std::filesystem::create_directory(Out() / "blocked.ico");
    // junk.bmp comes first, so it has already been skipped when blocked.bmp stops the run.
    Pick(4, {junk, blocked});
    Start(4);
    ASSERT_EQ(services.error_report.shown.size(), 1u);
    // A stopped run shows the error and no completion message, so the skipped file is not reported
    // at this point.
    EXPECT_TRUE(services.message.shown.empty());
    c.between();
    Pick(4, {good});
    Start(4);
    ASSERT_EQ(services.message.shown.size(), 1u);
    EXPECT_EQ(services.message.shown[0].text, Q("完成转换!")) << "junk.bmp was the stopped run's";
    // The first case leaves the folder blocked.ico behind, and good.ico would raise a question in
    // the second, so both are cleared away.
    std::filesystem::remove_all(Out());
    std::filesystem::create_directory(Out());
  }
}

// Every output of the run is there already; the answers of one run do not reach the next.
TEST_F(ConvertTest, ReplaceAllAndSkipAllAnswerForTheRestOfTheRun) {
  using A = ui::OverwriteAnswer;
  const struct {
    const char* name;
    std::vector<A> answers;
    std::vector<bool> replaced;
    const char* hint;
  } cases[] = {
      {"replace all", {A::ReplaceAll}, {true, true, true}, "已完成3个文件的转换！"},
      {"skip all", {A::SkipAll}, {false, false, false}, "已完成0个文件的转换！"},
      {"one, then skip all", {A::Replace, A::SkipAll}, {true, false, false}, "已完成1个文件的转换！"},
      {"skip, then replace all", {A::Skip, A::ReplaceAll}, {false, true, true}, "已完成2个文件的转换！"},
  };
  for (int page : {3, 4}) {
    const std::string in_ext = page == 3 ? ".ico" : ".bmp";
    const std::string out_ext = page == 3 ? ".BMP" : ".ico";
    const Bytes input = page == 3 ? SolidIco(9) : GreenBmp();
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(page) + " " + c.name);
      std::vector<std::string> inputs;
      for (const char* name : {"a", "b", "c"}) {
        inputs.push_back(Put(name + in_ext, input));
        // Put back before each case, since an earlier one may have replaced them.
        imaging_test::WriteFile((Out() / (name + out_ext)).string(), {'o', 'l', 'd'});
      }
      services.confirm.asked.clear();
      for (const A answer : c.answers) services.confirm.ScriptOverwrite({answer});
      Pick(page, inputs);
      Start(page);
      // As many questions as answers: once an "all" answer is given, the remaining files are
      // settled without asking. The ASSERT also guards asked[i] below.
      ASSERT_EQ(services.confirm.asked.size(), c.answers.size());
      for (std::size_t i = 0; i < c.answers.size(); ++i) {
        // The questions come for the first files in order: index 0 is "a", index 1 is "b".
        EXPECT_EQ(services.confirm.asked[i].detail, QString::fromStdString(std::string(1, char('a' + i)) + out_ext));
      }
      for (std::size_t i = 0; i < 3; ++i) {
        const Bytes now = imaging_test::ReadFile((Out() / (std::string(1, char('a' + i)) + out_ext)).string());
        // A file counts as replaced when its bytes are no longer "old", whatever was written
        // instead.
        EXPECT_EQ(now != Bytes({'o', 'l', 'd'}), c.replaced[i]) << i;
      }
      EXPECT_EQ(widgets::Hint(Page(page).list), Q(c.hint));
      // The next run asks again.
      services.confirm.asked.clear();
      // The output of "a" exists whatever the answers above were, so this run has to ask; an "all"
      // answer carried over would leave the count at 0.
      Pick(page, {inputs[0]});
      Start(page);
      EXPECT_EQ(services.confirm.asked.size(), 1u);
    }
  }
}

// Inputs of one run that make one output name: the later ones ask, naming the input that wrote
// it, even after "replace all" for the files that were there before.
TEST_F(ConvertTest, InputsOfOneOutputNameAreAskedAboutEvenAfterReplaceAll) {
  using A = ui::OverwriteAnswer;
  for (int page : {3, 4}) {
    SCOPED_TRACE(page);
    const std::string out_ext = page == 3 ? ".BMP" : ".ico";
    // Gives each input its own colour in the page's format, so that the final output tells which
    // input wrote it.
    const auto input = [&](const std::string& name, std::uint8_t index) {
      if (page == 3) return Put(name, SolidIco(index));
      return Put(name, Bmp24([index](int, int) { return imaging_test::kDeviceColors[index]; }));
    };
    const std::string ext = page == 3 ? "ico" : "bmp";
    const std::string upper = page == 3 ? "ICO" : "BMP";
    // The first and third paths differ only in the case of the extension. This needs a file system
    // that tells them apart; otherwise the third Put would overwrite the first file.
    const std::vector<std::string> inputs = {input("a/x." + ext, 9), input("b/x." + ext, 10),
                                             input("a/x." + upper, 12)};
    const std::string target = (Out() / ("x" + out_ext)).string();
    imaging_test::WriteFile(target, {'o', 'l', 'd'});
    services.confirm.asked.clear();
    // ReplaceAll answers for the old file, Skip for b's input and Replace for the third. The last
    // two questions come although "all" was chosen, as the file they meet was written in this run.
    services.confirm.ScriptOverwrite({A::ReplaceAll, A::Skip, A::Replace});
    Pick(page, inputs);
    Start(page);
    ASSERT_EQ(services.confirm.asked.size(), 3u);
    const QString name = QString::fromStdString("x" + out_ext);
    EXPECT_EQ(services.confirm.asked[0].detail, name);
    const QString written_from_a = name + Q("\n（本次转换已由") + QString::fromStdString(inputs[0]) + Q("写入）");
    EXPECT_EQ(services.confirm.asked[1].detail, written_from_a);
    // The skipped input wrote nothing, so the third question still names the first input as the
    // writer.
    EXPECT_EQ(services.confirm.asked[2].detail, written_from_a) << "b's was skipped";
    if (page == 3) {
      ExpectTemplatePixels(imaging_test::ReadFile(target), [](int, int) { return kTemplateIndex[12]; });
    } else {
      EXPECT_EQ(ReadSixteenColourIco(imaging_test::ReadFile(target)).Color(7, 7), imaging_test::kDeviceColors[12]);
    }
    // The first and third inputs were written and the second skipped, which makes two, though just
    // one file is left in the folder.
    EXPECT_EQ(widgets::Hint(Page(page).list), Q("已完成2个文件的转换！"));
  }
}

}  // namespace
}  // namespace convert_test
