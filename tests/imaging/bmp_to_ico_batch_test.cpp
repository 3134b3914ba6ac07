// A BMP to ICO batch converts exactly as file by file does, and shows each icon only in its turn.
#include "imaging/bmp_to_ico_batch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "imaging/conversion.h"
#include "imaging/icon.h"
#include "imaging/image.h"
#include "imaging/stream.h"
#include "tests/imaging/bitmap_fixtures.h"
#include "tests/imaging/icon_fixtures.h"

namespace imaging_test {
namespace {

using Kind = imaging::BatchOutcome::Kind;

// What one file gives: the icon's bytes, written and shown, or nothing for a file without one.
struct Outcome {
  Bytes written;
  Bytes shown;
  bool skipped = false;
};

// A 24-bit picture of `side` pixels whose colours follow `seed`.
Bytes Picture(int side, std::uint8_t seed) {
  BmpFields fields;
  fields.width = fields.height = side;
  fields.bit_count = 24;
  const int stride = (side * 3 + 3) / 4 * 4;
  fields.pixels.assign(std::size_t(stride * side), 0);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side * 3; ++x) fields.pixels[std::size_t(y * stride + x)] = std::uint8_t(seed + x * 5 + y * 11);
  return BmpBytes(fields);
}

Bytes Encoded(imaging::TGraphic& graphic) {
  imaging::TMemoryStream out;
  graphic.WriteToStream(out);
  return StreamBytes(out);
}

class BmpToIcoBatchTest : public ::testing::Test {
 protected:
  std::vector<Outcome> OneByOne(const std::vector<std::string>& inputs) {
    std::vector<Outcome> outcomes;
    for (const std::string& path : inputs) {
      Outcome& o = outcomes.emplace_back();
      imaging::TIcon icon;
      o.skipped = !imaging::AdoptFirstIcon(path, icon);
      if (!o.skipped) o.written = o.shown = Encoded(icon);
    }
    return outcomes;
  }

  // As the page runs a batch; `between` runs after each file's outcome. The files in `taken` find
  // their names taken and are answered as a replacement: the icon shown is written there.
  std::vector<Outcome> Batch(const std::vector<std::string>& inputs, std::size_t jobs,
                             const std::function<void(std::size_t)>& between = {},
                             const std::set<std::size_t>& taken = {}) {
    imaging::TImage image;
    const std::filesystem::path out = folder.File("out" + std::to_string(++runs));
    std::filesystem::create_directory(out);
    std::vector<std::string> targets;
    for (std::size_t i = 0; i < inputs.size(); ++i) targets.push_back((out / (std::to_string(i) + ".ico")).string());
    const Bytes users = {'u', 's', 'e', 'r'};
    for (const std::size_t i : taken) WriteFile(targets[i], users);
    imaging::BmpToIcoBatch batch(image, inputs, [&](const std::string&, std::size_t i) { return targets[i]; }, jobs);
    std::vector<Outcome> outcomes(inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      SCOPED_TRACE("file " + std::to_string(i));
      const imaging::BatchOutcome got = batch.Next();
      EXPECT_EQ(got.index, i);
      EXPECT_EQ(got.target, targets[i]);
      EXPECT_EQ(got.kind == Kind::kNameTaken, taken.contains(i));
      switch (got.kind) {
        case Kind::kFailed:
          ADD_FAILURE() << "a write failed";
          break;
        case Kind::kSkipped:
          outcomes[i].skipped = true;
          EXPECT_FALSE(std::filesystem::exists(targets[i]));
          break;
        case Kind::kNameTaken:
          EXPECT_EQ(ReadFile(targets[i]), users) << "nothing changed";
          outcomes[i].shown = outcomes[i].written = Encoded(*image.Picture().Graphic());
          break;
        case Kind::kWritten:
          outcomes[i].shown = Encoded(*image.Picture().Graphic());
          outcomes[i].written = ReadFile(targets[i]);
          break;
      }
      for (std::size_t later = i + 1; later < inputs.size(); ++later) {
        if (taken.contains(later)) {
          EXPECT_EQ(ReadFile(targets[later]), users) << later;
        }
      }
      if (between) between(i);
    }
    EXPECT_TRUE(batch.Done());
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
      EXPECT_EQ(got[i].skipped, want[i].skipped);
      EXPECT_EQ(got[i].written, want[i].written);
      if (!want[i].skipped) {
        EXPECT_EQ(got[i].shown, want[i].shown);
      }
    }
  }

  TempDir folder;
  int runs = 0;
};

TEST_F(BmpToIcoBatchTest, ABatchWritesAndShowsWhatFileByFileDoesAndReadsAgainAfterAQuestion) {
  const std::vector<Bytes> kinds = {Picture(32, 1), Picture(8, 90), Picture(48, 200), Bytes{'B', 'M'}};
  const std::string second = folder.File("second.bmp");
  const std::string later = folder.File("later.bmp");
  // While the first file's taken name is asked about, the second, made ahead already, changes;
  // the third appears only once the second is written, as a batch's own output might.
  const auto between = [&](std::size_t i) {
    if (i == 0) WriteFile(second, Picture(32, 77));
    if (i == 1) WriteFile(later, Picture(16, 5));
  };
  std::vector<std::string> inputs = {Put("first.bmp", kinds[0]), second, later};
  for (std::size_t i = 0; i < 70; ++i) inputs.push_back(Put(std::to_string(i) + ".bmp", kinds[i % kinds.size()]));
  inputs.push_back(folder.File("missing.bmp"));
  // Made ahead with the writer's threads, and in turn with one job.
  for (const std::size_t jobs : {4u, 1u}) {
    SCOPED_TRACE(jobs);
    WriteFile(second, Picture(32, 9));
    std::filesystem::remove(later);
    const std::vector<Outcome> got = Batch(inputs, jobs, between, {0, 40});
    const std::vector<Outcome> want = OneByOne(inputs);  // the files as they are now
    EXPECT_TRUE(want[6].skipped);
    EXPECT_NE(want[0].written, want[1].written);
    ExpectSame(got, want);
  }
}

// A taken name settled without a question keeps the icons made ahead, but not one whose input
// the settling replaced: that input is read again in its turn.
TEST_F(BmpToIcoBatchTest, ANameSettledWithoutAQuestionReadsAgainOnlyWhatItChanged) {
  const std::filesystem::path out = folder.File("settled");
  std::filesystem::create_directory(out);
  const std::string replaced = (out / "x.ico").string();
  std::vector<std::string> inputs = {Put("x.bmp", Picture(32, 40)), replaced};
  for (int i = 0; i < 70; ++i) inputs.push_back(Put("p" + std::to_string(i) + ".bmp", Picture(32, std::uint8_t(i))));
  const auto target = [&](const std::string& path, std::size_t) {
    return (out / std::filesystem::path(path).filename().replace_extension(".ico")).string();
  };
  for (std::size_t i = 2; i < inputs.size(); i += 7) WriteFile(target(inputs[i], i), Bytes{'u', 's', 'e', 'r'});
  // x.ico is there already, an icon of other colours, and is the batch's second input.
  imaging::TIcon before;
  ASSERT_TRUE(imaging::AdoptFirstIcon(Put("before.bmp", Picture(32, 200)), before));
  WriteFile(replaced, Encoded(before));
  imaging::TImage image;
  imaging::BmpToIcoBatch batch(image, inputs, target, 4);
  std::vector<Bytes> shown;
  while (!batch.Done()) {
    const imaging::BatchOutcome got = batch.Next();
    ASSERT_NE(got.kind, Kind::kFailed);
    shown.push_back(Encoded(*image.Picture().Graphic()));
    if (got.kind != Kind::kNameTaken) continue;
    // Replaced, as after 全部覆盖.
    batch.Unasked();
    if (got.index == 0) WriteFile(got.target, shown.back());
  }
  ASSERT_EQ(shown.size(), inputs.size());
  const std::vector<Outcome> want = OneByOne(inputs);  // the files as they are now
  for (std::size_t i = 0; i < inputs.size(); ++i) EXPECT_EQ(shown[i], want[i].shown) << i;
  EXPECT_EQ(shown[1], shown[0]) << "x.ico was read as the first file made it";
}

TEST_F(BmpToIcoBatchTest, ARunStoppedAtAFileLeavesNothingOfTheFilesAfterIt) {
  const std::vector<std::string> inputs(80, Put("good.bmp", Picture(32, 3)));
  const std::filesystem::path out = folder.File("out");
  std::filesystem::create_directory(out);
  const auto target = [&](const std::string&, std::size_t i) { return (out / (std::to_string(i) + ".ico")).string(); };
  // The run stops where file 29's name is found taken, as the page stops at a failed write; the
  // files after it were made, written and named ahead.
  WriteFile(target("", 29), Bytes{'u', 's', 'e', 'r'});
  imaging::TImage image;
  {
    imaging::BmpToIcoBatch batch(image, inputs, target, 4);
    while (!batch.Done() && batch.Next().kind == Kind::kWritten) {
    }
  }
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(out)) {
    ++files;
    EXPECT_LT(std::stoul(entry.path().stem().string()), 30u) << entry.path();
  }
  EXPECT_EQ(files, 30u);
  EXPECT_EQ(ReadFile(target("", 29)), (Bytes{'u', 's', 'e', 'r'}));
}

}  // namespace
}  // namespace imaging_test
