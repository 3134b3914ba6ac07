// A batch converts exactly as file by file does, and shows each file only in its turn.
#include "imaging/ico_to_bmp_batch.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "imaging/conversion.h"
#include "imaging/exception.h"
#include "imaging/image.h"
#include "tests/imaging/bitmap_fixtures.h"
#include "tests/imaging/icon_fixtures.h"

namespace imaging_test {
namespace {

// What one file gives: the bitmap's bytes, or the message it fails with; and the template as it
// is left, with what the reading callback saw.
struct Outcome {
  Bytes written;
  std::string failure;
  Bytes shown;
  std::vector<std::pair<int, int>> seen;
};

// A 32-bit entry whose alpha and colour vary across it, with a cut-out corner in its mask.
Entry Blended(int side, std::uint32_t seed) {
  Dib dib{.width = side, .height = side, .bit_count = 32};
  dib.pixel = [seed, side](int x, int y) {
    const std::uint32_t alpha = std::uint32_t(x * 255 / (side - 1));
    return alpha << 24 | ((seed + std::uint32_t(x * 7 + y * 3)) & 0xFFFFFFu);
  };
  dib.transparent = [](int x, int y) { return x + y < 6; };
  Entry entry;
  entry.width = entry.height = static_cast<std::uint8_t>(side);
  entry.color_word = 0;
  entry.data = DibBytes(dib);
  return entry;
}

class IcoToBmpBatchTest : public ::testing::Test {
 protected:
  static void LoadTemplate(imaging::TImage& image) {
    const Bytes data = TemplateFormData();
    imaging::TMemoryStream in(data);
    image.Picture().ReadFormData(in);
  }
  static Bytes Shown(imaging::TImage& image) {
    imaging::TMemoryStream out;
    image.Picture().Graphic()->WriteToStream(out);
    return StreamBytes(out);
  }
  std::function<void(imaging::TIcon&)> Seeing(std::vector<std::pair<int, int>>& seen) {
    return [&seen](imaging::TIcon& icon) { seen.emplace_back(icon.Width(), icon.Height()); };
  }

  // File by file, as a single conversion goes.
  std::vector<Outcome> OneByOne(const std::vector<std::string>& inputs) {
    imaging::TImage image;
    LoadTemplate(image);
    std::vector<Outcome> outcomes;
    for (const std::string& path : inputs) {
      Outcome& o = outcomes.emplace_back();
      try {
        imaging::DrawIcoFileOnTemplate(image.EditCanvas(), path, Seeing(o.seen));
        o.written = Shown(image);
      } catch (const imaging::Exception& e) {
        o.failure = e.what();
      }
      o.shown = Shown(image);
    }
    return outcomes;
  }

  // As the page runs a batch, going on past a failure as a new run would; `between` runs after each
  // file is read ahead, while the one before it is still unsettled.
  // `knowing`: the batch is told its files and targets, and draws several ahead.
  std::vector<Outcome> Batch(const std::vector<std::string>& inputs,
                             const std::function<bool(std::size_t)>& between = {}, bool knowing = false) {
    imaging::TImage image;
    LoadTemplate(image);
    std::vector<Outcome> outcomes(inputs.size());
    const std::filesystem::path out = folder.File("out" + std::to_string(++runs));
    std::filesystem::create_directory(out);
    std::vector<std::string> targets;
    for (std::size_t i = 0; i < inputs.size(); ++i)
      targets.push_back((out / (std::to_string(i) + ".BMP")).string());
    std::optional<imaging::IcoToBmpBatch> made;
    if (knowing) {
      made.emplace(
          image, inputs, [&](const std::string&, std::size_t i) { return targets[i]; }, 4);
    } else {
      made.emplace(image, inputs.size());
    }
    imaging::IcoToBmpBatch& batch = *made;
    std::size_t writing = 0;
    const auto settle = [&] {
      const std::string target = *batch.Writing();
      EXPECT_EQ(batch.Settle(), 0);
      outcomes[writing].written = ReadFile(target);
      // Files drawn and written ahead have no name yet.
      for (std::size_t later = writing + 1; later < targets.size(); ++later)
        EXPECT_FALSE(std::filesystem::exists(targets[later])) << later;
    };
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      batch.Read(inputs[i]);
      bool again = false;
      if (batch.Writing()) {
        // Reading ahead leaves the template showing the file before.
        EXPECT_EQ(Shown(image), outcomes[writing].shown) << "file " << i;
        again = between && between(i);
        settle();
      }
      try {
        batch.Show(again, targets[i], Seeing(outcomes[i].seen));
        writing = i;
      } catch (const imaging::Exception& e) {
        outcomes[i].failure = e.what();
      }
      outcomes[i].shown = Shown(image);
    }
    if (batch.Writing()) settle();
    return outcomes;
  }

  std::string Put(const std::string& name, const Bytes& bytes) {
    const std::string path = folder.File(name);
    WriteFile(path, bytes);
    return path;
  }

  static void ExpectSame(const std::vector<Outcome>& got, const std::vector<Outcome>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE("file " + std::to_string(i));
      EXPECT_EQ(got[i].failure, want[i].failure);
      EXPECT_EQ(got[i].written, want[i].written);
      EXPECT_EQ(got[i].shown, want[i].shown);
      EXPECT_EQ(got[i].seen, want[i].seen);
    }
  }

  TempDir folder;
  int runs = 0;
};

TEST_F(IcoToBmpBatchTest, ABatchWritesAndShowsWhatFileByFileDoes) {
  // Sizes, depths, alpha and masks in turn, and files that fail before and after their header;
  // enough of them for the writing thread.
  const std::vector<Bytes> kinds = {
      IcoBytes({SolidEntry(32, 9)}),
      IcoBytes({SolidEntry(16, 12), SolidEntry(48, 3)}),
      IcoBytes({Blended(32, 0x204060u)}),
      IcoBytes({SolidEntry(24, 5, 0, 8)}),
      Bytes{0, 0, 1},
      IcoBytes({SolidEntry(16, 9)}, 2),
      IcoBytes({SolidEntry(32, 1), Blended(32, 0xC08010u)}),
  };
  std::vector<std::string> inputs;
  for (std::size_t i = 0; i < 70; ++i) inputs.push_back(Put("in" + std::to_string(i) + ".ico", kinds[i % kinds.size()]));
  inputs.push_back(folder.File("missing.ico"));
  const std::vector<Outcome> want = OneByOne(inputs);
  EXPECT_EQ(want[4].failure, "Stream read error");
  EXPECT_EQ(want[5].failure, "Icon image is not valid");
  EXPECT_EQ(want.back().failure, "Cannot open file " + folder.File("missing.ico"));
  for (const bool knowing : {false, true}) ExpectSame(Batch(inputs, {}, knowing), want);
  // Few files are written in turn, and give the same.
  const std::vector<std::string> few(inputs.begin(), inputs.begin() + 7);
  ExpectSame(Batch(few), OneByOne(few));
}

TEST_F(IcoToBmpBatchTest, AFileIsReadAgainInItsTurnAfterAQuestionOrAFailure) {
  const std::string first = Put("first.ico", IcoBytes({SolidEntry(32, 9)}));
  const std::string second = Put("second.ico", IcoBytes({SolidEntry(32, 9)}));
  const std::string later = folder.File("later.ico");
  const Bytes blue = IcoBytes({SolidEntry(32, 12)});
  // While the first file is asked about, the second changes; the third appears only once the
  // second is written, as a batch's own output might.
  const auto between = [&](std::size_t i) {
    if (i == 1) WriteFile(second, blue);
    if (i == 2) WriteFile(later, blue);
    return i == 1;
  };
  // Enough files after them for the writing thread.
  std::vector<std::string> inputs = {first, second, later};
  for (int i = 0; i < 70; ++i) inputs.push_back(first);
  for (const bool knowing : {false, true}) {
    SCOPED_TRACE(knowing);
    WriteFile(second, IcoBytes({SolidEntry(32, 9)}));
    std::filesystem::remove(later);
    const std::vector<Outcome> got = Batch(inputs, between, knowing);
    const std::vector<Outcome> want = OneByOne(inputs);  // the files as they are now
    EXPECT_NE(want[0].written, want[1].written);
    ExpectSame(got, want);
  }
}

TEST_F(IcoToBmpBatchTest, ARunStoppedAtAFileLeavesNothingOfTheFilesAfterIt) {
  const std::string good = Put("good.ico", IcoBytes({SolidEntry(32, 9)}));
  const std::vector<std::string> inputs(80, good);
  const std::filesystem::path out = folder.File("out");
  std::filesystem::create_directory(out);
  const auto target = [&](const std::string&, std::size_t i) {
    return (out / (std::to_string(i) + ".BMP")).string();
  };
  // The run stops where file 29's name is found taken, as the page stops at a failed write; the
  // files after it were drawn and written ahead.
  WriteFile(target(good, 29), Bytes{'u', 's', 'e', 'r'});
  imaging::TImage image;
  LoadTemplate(image);
  {
    imaging::IcoToBmpBatch batch(image, inputs, target, 4);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      batch.Read(inputs[i]);
      if (batch.Writing() && batch.Settle() != 0) break;
      batch.Show(false, target(inputs[i], i), {});
    }
  }
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(out)) {
    ++files;
    EXPECT_LT(std::stoul(entry.path().stem().string()), 30u) << entry.path();
  }
  EXPECT_EQ(files, 30u);
  EXPECT_EQ(ReadFile(target(good, 29)), (Bytes{'u', 's', 'e', 'r'}));
}

}  // namespace
}  // namespace imaging_test
