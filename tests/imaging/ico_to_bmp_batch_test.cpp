// A batch converts exactly as file by file does, and shows each file only in its turn.
#include "imaging/ico_to_bmp_batch.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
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
// is left.
struct Outcome {
  Bytes written;
  std::string failure;
  Bytes shown;
};

using Kind = imaging::IcoToBmpBatch::Outcome::Kind;
using State = imaging::IcoToBmpBatch::State;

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

std::string Message(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const imaging::Exception& e) {
    return e.what();
  }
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

  // File by file, as a single conversion goes.
  std::vector<Outcome> OneByOne(const std::vector<std::string>& inputs) {
    imaging::TImage image;
    LoadTemplate(image);
    std::vector<Outcome> outcomes;
    for (const std::string& path : inputs) {
      Outcome& o = outcomes.emplace_back();
      try {
        imaging::DrawIcoFileOnTemplate(image.EditCanvas(), path);
        o.written = Shown(image);
      } catch (const imaging::Exception& e) {
        o.failure = e.what();
      }
      o.shown = Shown(image);
    }
    return outcomes;
  }

  // As the page runs a batch, going on past a failure as a new run would; `between` runs after
  // each file's outcome, before the next is shown. The files in `taken` find their names taken
  // and are answered as a replacement: the template shown is written there.
  std::vector<Outcome> Batch(const std::vector<std::string>& inputs, std::size_t jobs,
                             const std::function<void(std::size_t)>& between = {},
                             const std::set<std::size_t>& taken = {}) {
    imaging::TImage image;
    LoadTemplate(image);
    std::vector<Outcome> outcomes(inputs.size());
    const std::filesystem::path out = folder.File("out" + std::to_string(++runs));
    std::filesystem::create_directory(out);
    std::vector<std::string> targets;
    for (std::size_t i = 0; i < inputs.size(); ++i)
      targets.push_back((out / (std::to_string(i) + ".BMP")).string());
    const Bytes users = {'u', 's', 'e', 'r'};
    for (const std::size_t i : taken) WriteFile(targets[i], users);
    imaging::IcoToBmpBatch batch(
        image, inputs, [&](const std::string&, std::size_t i) { return targets[i]; }, jobs);
    EXPECT_EQ(batch.Current(), State::kIdle);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      SCOPED_TRACE("file " + std::to_string(i));
      EXPECT_FALSE(batch.Done());
      const imaging::IcoToBmpBatch::Outcome got = batch.Next();
      EXPECT_EQ(got.index, i);
      EXPECT_EQ(got.target, targets[i]);
      outcomes[i].shown = Shown(image);
      EXPECT_EQ(got.kind == Kind::kNameTaken, taken.contains(i));
      switch (got.kind) {
        case Kind::kFailed:
          outcomes[i].failure = Message(got.failure);
          break;
        case Kind::kNameTaken:
          EXPECT_EQ(ReadFile(targets[i]), users) << "nothing changed";
          outcomes[i].written = outcomes[i].shown;
          break;
        case Kind::kWritten:
          outcomes[i].written = ReadFile(targets[i]);
          break;
        case Kind::kSkipped:
          ADD_FAILURE() << "an icon file is drawn or fails";
          break;
      }
      // The next file is drawn and not shown; files drawn and written ahead may have names of
      // their own already, and leave a taken one as it is.
      const bool last = i + 1 == inputs.size();
      EXPECT_EQ(batch.Current(), last || got.kind == Kind::kFailed ? State::kIdle : State::kDrawnAhead);
      for (std::size_t later = i + 1; later < targets.size(); ++later) {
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
      EXPECT_EQ(got[i].failure, want[i].failure);
      EXPECT_EQ(got[i].written, want[i].written);
      EXPECT_EQ(got[i].shown, want[i].shown);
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
  // Drawn ahead on the writer's threads, and in turn on one.
  for (const std::size_t jobs : {4u, 1u}) ExpectSame(Batch(inputs, jobs), want);
  // Few files are written in turn, and give the same.
  const std::vector<std::string> few(inputs.begin(), inputs.begin() + 7);
  ExpectSame(Batch(few, 4), OneByOne(few));
}

TEST_F(IcoToBmpBatchTest, AFileIsReadAgainInItsTurnAfterAQuestionOrAFailure) {
  const std::string first = Put("first.ico", IcoBytes({SolidEntry(32, 9)}));
  const std::string second = Put("second.ico", IcoBytes({SolidEntry(32, 9)}));
  const std::string later = folder.File("later.ico");
  const Bytes blue = IcoBytes({SolidEntry(32, 12)});
  // While the first file's taken name is asked about, the second, drawn ahead already, changes;
  // the third appears only once the second is written, as a batch's own output might.
  const auto between = [&](std::size_t i) {
    if (i == 0) WriteFile(second, blue);
    if (i == 1) WriteFile(later, blue);
  };
  // Enough files after them for the writing thread.
  std::vector<std::string> inputs = {first, second, later};
  for (int i = 0; i < 70; ++i) inputs.push_back(first);
  for (const std::size_t jobs : {4u, 1u}) {
    SCOPED_TRACE(jobs);
    WriteFile(second, IcoBytes({SolidEntry(32, 9)}));
    std::filesystem::remove(later);
    const std::vector<Outcome> got = Batch(inputs, jobs, between, {0});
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
  // files after it were drawn, written and named ahead, and are taken back.
  WriteFile(target(good, 29), Bytes{'u', 's', 'e', 'r'});
  imaging::TImage image;
  LoadTemplate(image);
  {
    imaging::IcoToBmpBatch batch(image, inputs, target, 4);
    while (!batch.Done() && batch.Next().kind == Kind::kWritten) {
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

TEST_F(IcoToBmpBatchTest, EachFileGivesItsOwnOutcomeInTheBatchsOrder) {
  const std::string good = Put("good.ico", IcoBytes({SolidEntry(32, 9)}));
  const std::string cut = Put("cut.ico", Bytes{0, 0, 1});
  const std::filesystem::path out = folder.File("outcomes");
  std::filesystem::create_directory(out);
  // File 1 goes to a folder that is not there, file 2 cannot be read, file 3's name is taken.
  std::vector<std::string> inputs = {good, good, cut, good};
  for (int i = 0; i < 70; ++i) inputs.push_back(good);
  const auto target = [&](const std::string&, std::size_t i) {
    return ((i == 1 ? out / "gone" : out) / (std::to_string(i) + ".BMP")).string();
  };
  struct Case {
    std::size_t jobs;
  };
  for (const Case c : {Case{4}, Case{1}}) {
    SCOPED_TRACE(c.jobs);
    std::filesystem::remove_all(out);
    std::filesystem::create_directory(out);
    WriteFile(target(good, 3), Bytes{'u', 's', 'e', 'r'});
    imaging::TImage image;
    LoadTemplate(image);
    imaging::IcoToBmpBatch batch(image, inputs, target, c.jobs);
    std::vector<Kind> kinds;
    std::vector<std::string> failures;
    while (!batch.Done()) {
      const imaging::IcoToBmpBatch::Outcome got = batch.Next();
      kinds.push_back(got.kind);
      if (got.kind == Kind::kFailed) failures.push_back(Message(got.failure));
    }
    ASSERT_EQ(kinds.size(), inputs.size());
    EXPECT_EQ(
        std::vector<Kind>(kinds.begin(), kinds.begin() + 5),
        (std::vector<Kind>{Kind::kWritten, Kind::kFailed, Kind::kFailed, Kind::kNameTaken, Kind::kWritten}));
    EXPECT_EQ(failures,
              (std::vector<std::string>{"Cannot create file " + target(good, 1), "Stream read error"}));
    EXPECT_EQ(ReadFile(target(good, 3)), (Bytes{'u', 's', 'e', 'r'}));
    EXPECT_EQ(ReadFile(target(good, 73)), ReadFile(target(good, 0)));
  }
}

}  // namespace
}  // namespace imaging_test
