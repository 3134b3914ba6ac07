/*
 * Exercises fs::File on real files and FIFOs, in a temporary folder made for each test and removed
 * after it. Content is put there with ordinary streams, then opened through OpenShared, which
 * returns null and sets err when it fails. The tests then read and seek through the handle or
 * inspect the flags of its descriptor.
 */
#include "platform/fs/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the six X's, so it needs a string it may change.
    std::string pattern = ::testing::TempDir() + "fs_file_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

  static void Put(const std::string& path, const std::string& content) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes it,
    // so the content is there for whoever opens the file next.
    std::ofstream(path, std::ios::binary) << content;
  }
  static std::string Content(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  std::filesystem::path dir_;
};

TEST_F(FileTest, ReadersShareAFile) {
  const std::string path = PathOf("shared.bin");
  Put(path, "content");
  int err = 0;
  auto first = fs::File::OpenShared(path, err);
  ASSERT_NE(first, nullptr) << err;
  // The first handle is still open here and stays so until the test ends.
  auto second = fs::File::OpenShared(path, err);
  ASSERT_NE(second, nullptr) << err;
  Bytes out(7, 0);
  EXPECT_EQ(second->Read(out), 7u);
}

TEST_F(FileTest, FailuresReportTheirCause) {
  struct Case {
    std::string path;
    int err;
  };
  const Case cases[] = {
      {dir_.string(), EISDIR},
      {PathOf("missing.bin"), ENOENT},
      {PathOf("no/such/folder.bin"), ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    int err = 0;
    EXPECT_EQ(fs::File::OpenShared(c.path, err), nullptr);
    EXPECT_EQ(err, c.err);
  }
  // A failed open must not create the folders its path names.
  EXPECT_FALSE(std::filesystem::exists(PathOf("no")));
}

TEST_F(FileTest, ReadSeekAndSize) {
  const std::string path = PathOf("data.bin");
  Put(path, "abcdef");
  int err = 0;
  auto file = fs::File::OpenShared(path, err);
  ASSERT_NE(file, nullptr) << err;
  EXPECT_EQ(file->Size(), 6);
  EXPECT_EQ(file->Seek(2, SEEK_SET), 2);
  Bytes out(10, 0);
  // From offset 2 only 4 of the 6 bytes remain, so the 10-byte buffer is filled in part and the
  // count says how far.
  EXPECT_EQ(file->Read(out), 4u);
  EXPECT_EQ(std::string(out.begin(), out.begin() + 4), "cdef");
  EXPECT_EQ(file->Seek(-1, SEEK_END), 5);
  EXPECT_EQ(file->Seek(-1, SEEK_CUR), 4);
  // A seek before the start fails and leaves the position at 4, which the next read shows by
  // returning the last 2 bytes.
  EXPECT_EQ(file->Seek(-1, SEEK_SET), -1);
  EXPECT_EQ(file->Read(out), 2u);
}

TEST_F(FileTest, DescriptorsCloseOnExecAndBlock) {
  const std::string path = PathOf("flags.bin");
  Put(path, "x");
  int err = 0;
  auto file = fs::File::OpenShared(path, err);
  ASSERT_NE(file, nullptr) << err;
  EXPECT_TRUE(::fcntl(file->Descriptor(), F_GETFD) & FD_CLOEXEC);
  // A regular file's reads block whatever the flag says; a FIFO's are made to.
  const std::string fifo = PathOf("flags.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for both reading and writing does not wait for a peer on Linux, so one thread
  // can hold this end and then open the reader.
  const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  auto pipe = fs::File::OpenShared(fifo, err);
  ASSERT_NE(pipe, nullptr) << err;
  EXPECT_TRUE(::fcntl(pipe->Descriptor(), F_GETFD) & FD_CLOEXEC);
  EXPECT_FALSE(::fcntl(pipe->Descriptor(), F_GETFL) & O_NONBLOCK);
  ::close(writer);
}

TEST_F(FileTest, FifoWithoutPeerDoesNotHangOpen) {
  const std::string path = PathOf("fifo");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  int err = 0;
  auto reader = fs::File::OpenShared(path, err);
  ASSERT_NE(reader, nullptr) << err;
  Bytes out(4, 0);
  // With no writer on the FIFO a read reports end of file, 0 bytes, rather than waiting.
  EXPECT_EQ(reader->Read(out), 0u);
}

}  // namespace
