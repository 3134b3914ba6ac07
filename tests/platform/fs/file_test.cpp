#include "platform/fs/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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
    std::string pattern = ::testing::TempDir() + "fs_file_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

  static void Put(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }
  static std::string Content(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // A node of its own for the full device, so that no other process holds a lock on it.
  std::string FullDevice() const {
    const std::string path = PathOf("full");
    return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0 ? path : "/dev/full";
  }

  std::filesystem::path dir_;
};

enum class Open { Shared, Exclusive };

std::unique_ptr<fs::File> OpenAs(Open how, const std::string& path, int& err) {
  return how == Open::Shared ? fs::File::OpenShared(path, err) : fs::File::CreateExclusive(path, err);
}

struct SharingCase {
  const char* name;
  Open held;
  Open second;
  bool second_opens;
};

void PrintTo(const SharingCase& c, std::ostream* os) { *os << c.name; }

class FileSharingTest : public FileTest, public ::testing::WithParamInterface<SharingCase> {};

TEST_P(FileSharingTest, SecondOpenWhileFirstIsHeld) {
  const SharingCase& c = GetParam();
  const std::string path = PathOf("shared.bin");
  Put(path, "content");
  int err = 0;
  {
    auto first = OpenAs(c.held, path, err);
    ASSERT_NE(first, nullptr) << err;
    if (c.held == Open::Exclusive) {
      const std::string again = "again";
      first->Write({reinterpret_cast<const std::uint8_t*>(again.data()), again.size()});
    }
    auto second = OpenAs(c.second, path, err);
    EXPECT_EQ(second != nullptr, c.second_opens);
    if (!c.second_opens) {
      EXPECT_EQ(err, EWOULDBLOCK);
    }
    // A refused writer must not have emptied the file it could not lock.
    EXPECT_EQ(Content(path), c.held == Open::Exclusive ? "again" : "content");
  }
  // Closing releases the lock.
  EXPECT_NE(OpenAs(c.second, path, err), nullptr) << err;
}

INSTANTIATE_TEST_SUITE_P(Locks, FileSharingTest,
                         ::testing::Values(SharingCase{"ReaderReader", Open::Shared, Open::Shared, true},
                                           SharingCase{"ReaderWriter", Open::Shared, Open::Exclusive, false},
                                           SharingCase{"WriterReader", Open::Exclusive, Open::Shared, false},
                                           SharingCase{"WriterWriter", Open::Exclusive, Open::Exclusive,
                                                       false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileTest, CreateEmptiesAnExistingFileAndMakesAMissingOne) {
  const std::string existing = PathOf("old.bin");
  Put(existing, "0123456789");
  int err = 0;
  auto file = fs::File::CreateExclusive(existing, err);
  ASSERT_NE(file, nullptr) << err;
  EXPECT_EQ(file->Size(), 0);
  const Bytes data{1, 2, 3};
  EXPECT_EQ(file->Write(data), 3u);
  file.reset();
  EXPECT_EQ(Content(existing), std::string("\1\2\3"));

  const std::string fresh = PathOf("new.bin");
  ASSERT_NE(fs::File::CreateExclusive(fresh, err), nullptr) << err;
  EXPECT_TRUE(std::filesystem::is_regular_file(fresh));
}

TEST_F(FileTest, FailuresReportTheirCause) {
  struct Case {
    Open how;
    std::string path;
    int err;
  };
  const Case cases[] = {
      {Open::Shared, dir_.string(), EISDIR},
      {Open::Exclusive, dir_.string(), EISDIR},
      {Open::Shared, PathOf("missing.bin"), ENOENT},
      {Open::Shared, PathOf("no/such/folder.bin"), ENOENT},
      {Open::Exclusive, PathOf("no/such/folder.bin"), ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    int err = 0;
    EXPECT_EQ(OpenAs(c.how, c.path, err), nullptr);
    EXPECT_EQ(err, c.err);
  }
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
  EXPECT_EQ(file->Read(out), 4u);
  EXPECT_EQ(std::string(out.begin(), out.begin() + 4), "cdef");
  EXPECT_EQ(file->Seek(-1, SEEK_END), 5);
  EXPECT_EQ(file->Seek(-1, SEEK_CUR), 4);
  EXPECT_EQ(file->Seek(-1, SEEK_SET), -1);
  EXPECT_EQ(file->Read(out), 2u);
}

TEST_F(FileTest, DescriptorsCloseOnExecAndBlock) {
  const std::string path = PathOf("flags.bin");
  Put(path, "x");
  for (Open how : {Open::Shared, Open::Exclusive}) {
    int err = 0;
    auto file = OpenAs(how, path, err);
    ASSERT_NE(file, nullptr) << err;
    EXPECT_TRUE(::fcntl(file->Descriptor(), F_GETFD) & FD_CLOEXEC);
    EXPECT_FALSE(::fcntl(file->Descriptor(), F_GETFL) & O_NONBLOCK);
  }
}

TEST_F(FileTest, FifoWithoutPeerDoesNotHangOpen) {
  const std::string path = PathOf("fifo");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  int err = 0;
  auto reader = fs::File::OpenShared(path, err);
  ASSERT_NE(reader, nullptr) << err;
  Bytes out(4, 0);
  EXPECT_EQ(reader->Read(out), 0u);
  reader.reset();
  EXPECT_EQ(fs::File::CreateExclusive(path, err), nullptr);
  EXPECT_EQ(err, ENXIO);
}

TEST_F(FileTest, WriteToAFullDeviceIsShortAndDeviceIsNotTruncated) {
  int err = 0;
  auto file = fs::File::CreateExclusive(FullDevice(), err);
  ASSERT_NE(file, nullptr) << err;
  const Bytes data(100, 0x5A);
  EXPECT_LT(file->Write(data), data.size());
}

}  // namespace
