/*
 * Checks fs::WriteIntoExistingFile, which fills a file in place instead of renaming a new one over
 * it, so that a program already holding the file open sees the new bytes. The tests open a
 * descriptor before the write and read through it afterwards. They also cover targets that must be
 * refused, a lock held elsewhere and a write that breaks off.
 */
#include "platform/fs/write_into.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/fs/descriptor.h"
#include "platform/fs/testing.h"

namespace {

namespace stdfs = std::filesystem;

class WriteIntoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "fs_write_into_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { stdfs::remove_all(dir_); }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
  static void Put(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }
  static std::string Content(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static int Write(const std::string& path, const std::string& content, bool only_if_empty) {
    return fs::WriteIntoExistingFile(
        path, {reinterpret_cast<const std::uint8_t*>(content.data()), content.size()}, only_if_empty);
  }
  // What a descriptor opened before the write reads from its start: what a thumbnail service sees.
  static std::string ReadThrough(int fd) {
    // pread from offset 0 leaves the descriptor's position alone, so the same one can be read
    // again after a later write. A failed read gives an empty string.
    std::string text(4096, '\0');
    const ssize_t got = ::pread(fd, text.data(), text.size(), 0);
    text.resize(got < 0 ? 0 : std::size_t(got));
    return text;
  }

  stdfs::path dir_;
};

TEST_F(WriteIntoTest, TheFileAnotherProgramHoldsOpenGetsTheBytes) {
  const struct {
    const char* name;
    std::string before;
    bool only_if_empty;
    int result;
    std::string after;
  } cases[] = {
      {"an empty file made for us", "", true, 0, "picture"},
      {"an empty file, written over anyway", "", false, 0, "picture"},
      {"a longer file is cut to the new bytes", "an older and longer picture", false, 0, "picture"},
      {"a file holding bytes is kept when only an empty one may be filled", "mine", true, ENOTEMPTY, "mine"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = PathOf("out.png");
    Put(path, c.before);
    // Opened before the write on purpose: had the file been replaced by a rename, this descriptor
    // would go on showing the old bytes.
    fs::Descriptor client(::open(path.c_str(), O_RDONLY));
    ASSERT_GE(client.Get(), 0);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    EXPECT_EQ(Write(path, "picture", c.only_if_empty), c.result);
    // In the third row 27 bytes become 7. Without the cut, the tail of the old text would still
    // follow the new word.
    EXPECT_EQ(ReadThrough(client.Get()), c.after);
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the same file, not one renamed over it";
    stdfs::remove(path);
  }
}

TEST_F(WriteIntoTest, WhatIsNoRegularFileIsRefusedUntouched) {
  Put(PathOf("real.png"), "kept");
  ASSERT_EQ(::symlink("real.png", PathOf("link.png").c_str()), 0);
  stdfs::create_directory(PathOf("folder"));
  ASSERT_EQ(::mkfifo(PathOf("pipe").c_str(), 0600), 0);
  const struct {
    const char* name;
    // Links are not followed here, unlike in WriteFileSafely, so link.png gives ELOOP and real.png
    // keeps its bytes. A missing file is not created either.
    int result;
  } cases[] = {{"missing.png", ENOENT}, {"link.png", ELOOP}, {"folder", EISDIR}, {"pipe", EINVAL}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Write(PathOf(c.name), "picture", false), c.result);
  }
  EXPECT_FALSE(stdfs::exists(PathOf("missing.png")));
  EXPECT_EQ(Content(PathOf("real.png")), "kept");
}

TEST_F(WriteIntoTest, FileLockedByAnotherProgramIsRefusedAndKept) {
  const std::string path = PathOf("out.png");
  Put(path, "");
  fs::Descriptor other(::open(path.c_str(), O_RDONLY));
  // A shared lock on a separate open file is enough to refuse the write, even from within the same
  // process.
  ASSERT_EQ(::flock(other.Get(), LOCK_SH), 0);
  EXPECT_EQ(Write(path, "picture", true), EWOULDBLOCK);
  EXPECT_EQ(Content(path), "");
}

TEST_F(WriteIntoTest, AWriteThatFailsPartWayLeavesTheFileEmpty) {
  const std::string path = PathOf("out.png");
  Put(path, "older");
  fs::Descriptor client(::open(path.c_str(), O_RDONLY));
  {
    fs::testing::Fault full(fs::testing::Step::Write, ENOSPC, 3);
    EXPECT_EQ(Write(path, "picture", false), ENOSPC);
  }
  // The old text is gone by the time the write fails, and the part already written is removed as
  // well, so a reader finds an empty file and not half a picture.
  EXPECT_EQ(ReadThrough(client.Get()), "");
  // The fault ended with its block. The file left empty can be filled by a second try, and the
  // same descriptor sees it.
  EXPECT_EQ(Write(path, "picture", false), 0);
  EXPECT_EQ(ReadThrough(client.Get()), "picture");
}

}  // namespace
