/*
 * Tests a writer that creates new files in sequence: Start hands it a path and bytes, and Finish
 * settles the oldest write still open, returning 0 or an errno value. Results must follow the
 * order of the Start calls whether or not threads do the work, and a file already at a path must
 * keep its content. Destroying the writer completes what was started, unless AbandonAfter dropped
 * it. Each test has a temporary folder of its own, so leftovers can be counted.
 */
#include "platform/fs/new_file_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/fs/testing.h"

namespace {

namespace stdfs = std::filesystem;

class NewFileWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "fs_new_file_writer_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { stdfs::remove_all(dir_); }
  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
  static std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }
  static std::string Content(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  stdfs::path dir_;
};

TEST_F(NewFileWriterTest, EachResultIsTheWriteOfItsTurn) {
  std::ofstream(PathOf("taken")) << "the user's";
  // Small batches are written in turn, large ones on the writer's thread: both answer the same.
  for (const std::size_t files : {std::size_t{3}, std::size_t{200}}) {
    SCOPED_TRACE(files);
    fs::NewFileWriter writer(files);
    for (std::size_t i = 0; i < files; ++i) {
      const std::string name = std::to_string(files) + "-" + std::to_string(i);
      writer.Start(PathOf(name), Bytes(name));
      EXPECT_EQ(writer.Finish(), 0);
      EXPECT_EQ(Content(PathOf(name)), name);
    }
    // The name is taken, so the write must fail with EEXIST; the user's text is checked once both
    // writers are gone.
    writer.Start(PathOf("taken"), Bytes("new"));
    EXPECT_EQ(writer.Finish(), EEXIST);
    {
      // The fault lasts until the block closes. Finish is called inside it, so a write done on the
      // writer's thread runs into it too.
      fs::testing::Fault full(fs::testing::Step::Write, ENOSPC, 1);
      writer.Start(PathOf("full"), Bytes("never"));
      EXPECT_EQ(writer.Finish(), ENOSPC);
    }
    // A write that fails partway must not leave a file under its name.
    EXPECT_FALSE(stdfs::exists(PathOf("full")));
    // A write left unfinished is done before the writer goes.
    writer.Start(PathOf("last" + std::to_string(files)), Bytes("last"));
  }
  EXPECT_EQ(Content(PathOf("taken")), "the user's");
  EXPECT_EQ(Content(PathOf("last3")), "last");
  EXPECT_EQ(Content(PathOf("last200")), "last");
}

TEST_F(NewFileWriterTest, ManyWritesBegunAheadTakeTheirNamesInTurn) {
  std::ofstream(PathOf("taken")) << "the user's";
  // Two of these fail, one on an existing file and one on a missing folder, with good names after
  // each: a failure must not disturb the writes behind it.
  const std::vector<std::string> names = {"a", "b", "taken", "c", "no-folder/d", "e", "f", "g"};
  for (const std::size_t jobs : {std::size_t{1}, std::size_t{4}}) {
    SCOPED_TRACE(jobs);
    const std::string run = std::to_string(jobs);
    {
      fs::NewFileWriter writer(200, jobs);
      // The number of files is 200 in both runs, so here it is the job count that decides whether
      // writes run behind the caller.
      EXPECT_EQ(writer.Behind(), jobs > 1);
      // The run number keeps the second pass off the first one's files, while "taken" goes without
      // it so that both passes meet the user's file.
      for (const std::string& name : names)
        writer.Start(PathOf(name == "taken" ? name : run + name), Bytes(name));
      EXPECT_EQ(writer.Unfinished(), names.size());
      // Stops two short of the end: of 8 names, 0 to 5 are finished, and "f" and "g" are left for
      // the destructor.
      for (std::size_t i = 0; i + 2 < names.size(); ++i) {
        const std::string path = PathOf(names[i] == "taken" ? names[i] : run + names[i]);
        // Nothing after the file finished last has a name yet.
        for (std::size_t later = i + 1; later < names.size(); ++later) {
          // "taken" exists from the start, so its presence says nothing about the writer.
          if (names[later] != "taken") {
            EXPECT_FALSE(stdfs::exists(PathOf(run + names[later]))) << names[later];
          }
        }
        std::vector<std::uint8_t> data;
        const int result = writer.Finish(&data);
        // The bytes come back through Finish even when the write failed.
        EXPECT_EQ(data, Bytes(names[i]));
        if (names[i] == "taken") {
          EXPECT_EQ(result, EEXIST);
        } else if (names[i] == "no-folder/d") {
          EXPECT_EQ(result, ENOENT);
        } else {
          EXPECT_EQ(result, 0);
          EXPECT_EQ(Content(path), names[i]);
        }
      }
      EXPECT_EQ(writer.Unfinished(), 2u);
    }
    // The two left unfinished are written before the writer goes.
    EXPECT_EQ(Content(PathOf(run + "f")), "f");
    EXPECT_EQ(Content(PathOf(run + "g")), "g");
  }
  EXPECT_EQ(Content(PathOf("taken")), "the user's");
  // No unnamed file stayed behind.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : stdfs::directory_iterator(dir_)) ++files;
  // The user's file, and in each of two runs the six names that succeed: a, b, c, e, f and g, 13
  // in all. A temporary file left behind would raise the count.
  EXPECT_EQ(files, 1u + 2u * 6u);
}

TEST_F(NewFileWriterTest, NamesGivenAheadAreTakenBackWhenTheBatchDropsThem) {
  std::ofstream(PathOf("taken")) << "the user's";
  const std::vector<std::string> names = {"a", "taken", "b", "c", "d", "e"};
  fs::NewFileWriter writer(200, 4);
  ASSERT_TRUE(writer.Behind());
  // The last argument lets a file take its name before its turn to be finished.
  for (const std::string& name : names) writer.Start(PathOf(name), Bytes(name), true);
  EXPECT_EQ(writer.Finish(), 0);
  // Named on the threads before their turn: wait until the last is there.
  for (int i = 0; i < 5000 && !stdfs::exists(PathOf("e")); ++i) ::usleep(1000);
  ASSERT_TRUE(stdfs::exists(PathOf("e")));
  // Another program puts its own file at one of the names meanwhile.
  std::ofstream(PathOf("c.other")) << "another program's";
  // The rename puts a different file under the name "c", so when the writer takes its names back
  // it must tell its own file from this one.
  stdfs::rename(PathOf("c.other"), PathOf("c"));
  // "a" is already finished, so keeping one write keeps "taken" and drops b, c, d and e. The
  // Finish below must still report that write's own result.
  writer.AbandonAfter(1);  // "taken" stays unfinished
  EXPECT_EQ(writer.Finish(), EEXIST);
  EXPECT_EQ(Content(PathOf("a")), "a");
  EXPECT_EQ(Content(PathOf("taken")), "the user's");
  EXPECT_EQ(Content(PathOf("c")), "another program's");
  for (const char* gone : {"b", "d", "e"}) EXPECT_FALSE(stdfs::exists(PathOf(gone))) << gone;
}

}  // namespace
