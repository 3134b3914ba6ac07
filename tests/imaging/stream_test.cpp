/*
 * Exercises the stream classes at their edges: growth, gaps, seeks, short transfers and failed
 * opens. Read and Write may move fewer bytes than asked and report the count, while ReadBuffer and
 * WriteBuffer turn a shortfall into an error. Memory streams are checked against literal bytes,
 * CappedStream imitates a full sink, and file streams work in a temporary directory made afresh
 * for each test. ExpectError checks the exact error class and text.
 */
#include "imaging/stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "imaging/exception.h"

namespace imaging {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Fails unless fn throws exactly an E (not only a base of it) with the given text.
template <typename E>
void ExpectError(const std::function<void()>& fn, const std::string& message) {
  // The E handler has to stand before the std::exception one, or the wider handler would take the
  // expected error too. ADD_FAILURE records the failure without ending the test.
  try {
    fn();
    ADD_FAILURE() << "nothing thrown, expected " << message;
  } catch (const E& e) {
    EXPECT_EQ(typeid(e), typeid(E));
    EXPECT_EQ(e.Message(), message);
  } catch (const std::exception& e) {
    ADD_FAILURE() << "other error thrown: " << e.what();
  }
}

TEST(MemoryStreamTest, WritesGrowAndOverwrite) {
  TMemoryStream stream;
  stream.WriteBuffer(Bytes{1, 2, 3, 4});
  EXPECT_EQ(stream.Size(), 4);
  EXPECT_EQ(stream.Position(), 4);
  // Position 1 overwrites the 2 with 9 in place; only the write at the end makes the stream
  // longer, from 4 to 6.
  stream.SetPosition(1);
  stream.WriteBuffer(Bytes{9});
  stream.Seek(0, SeekOrigin::End);
  stream.WriteBuffer(Bytes{5, 6});
  EXPECT_EQ(Bytes(stream.Data().begin(), stream.Data().end()), (Bytes{1, 9, 3, 4, 5, 6}));
  EXPECT_EQ(stream.Write({}), 0u);
  EXPECT_EQ(stream.Size(), 6);
}

TEST(MemoryStreamTest, GapsAndGrowthAreZero) {
  TMemoryStream stream(Bytes{7, 7});
  stream.SetPosition(5);
  EXPECT_EQ(stream.Size(), 2);  // seeking alone does not grow
  stream.WriteBuffer(Bytes{8});
  // The write at 5 fills positions 2 to 4 with zeros, so the size goes from 2 to 6.
  EXPECT_EQ(Bytes(stream.Data().begin(), stream.Data().end()), (Bytes{7, 7, 0, 0, 0, 8}));

  stream.SetSize(8);
  EXPECT_EQ(stream.Data()[7], 0);
  EXPECT_EQ(stream.Position(), 6);
  // Growing left the position at 6; shrinking below it pulls it back to the new end.
  stream.SetSize(3);
  EXPECT_EQ(stream.Position(), 3);
  EXPECT_EQ(Bytes(stream.Data().begin(), stream.Data().end()), (Bytes{7, 7, 0}));
}

TEST(MemoryStreamTest, SeekRules) {
  struct Case {
    std::int64_t start;
    std::int64_t offset;
    SeekOrigin origin;
    std::optional<std::int64_t> result;  // none: refused
  };
  const Case cases[] = {
      {3, 2, SeekOrigin::Begin, 2},     {3, -1, SeekOrigin::Current, 2}, {3, -4, SeekOrigin::End, 0},
      {3, 10, SeekOrigin::End, 14},     {3, 0, SeekOrigin::Current, 3},  {3, -1, SeekOrigin::Begin, {}},
      {3, -4, SeekOrigin::Current, {}}, {3, -5, SeekOrigin::End, {}},
  };
  // With 4 bytes and start 3, End + 10 gives 14, past the end and allowed, while Current - 4 and
  // End - 5 both give -1 and are refused with the position kept.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << " from " << static_cast<int>(c.origin));
    TMemoryStream stream(Bytes{1, 2, 3, 4});
    stream.SetPosition(c.start);
    if (c.result) {
      EXPECT_EQ(stream.Seek(c.offset, c.origin), *c.result);
      EXPECT_EQ(stream.Position(), *c.result);
    } else {
      EXPECT_THROW(stream.Seek(c.offset, c.origin), EStreamError);
      EXPECT_EQ(stream.Position(), c.start);
    }
  }
}

TEST(MemoryStreamTest, ReadsStopAtTheEnd) {
  TMemoryStream stream(Bytes{1, 2, 3});
  Bytes out(2, 0);
  EXPECT_EQ(stream.Read(out), 2u);
  EXPECT_EQ(stream.Read(out), 1u);
  EXPECT_EQ(out[0], 3);
  stream.SetPosition(10);
  EXPECT_EQ(stream.Read(out), 0u);
}

// Takes at most `room` bytes, as a full disk would.
class CappedStream final : public TStream {
 public:
  explicit CappedStream(std::size_t room) : room_(room) {}
  std::size_t Read(std::span<std::uint8_t>) override { return 0; }
  std::size_t Write(std::span<const std::uint8_t> data) override {
    const std::size_t taken = std::min(room_, data.size());
    room_ -= taken;
    return taken;
  }
  std::int64_t Seek(std::int64_t, SeekOrigin) override { return 0; }

 private:
  std::size_t room_;
};

TEST(StreamBufferTest, ShortTransfersRaise) {
  TMemoryStream source(Bytes{1, 2, 3});
  Bytes out(3, 0);
  source.ReadBuffer(out);
  EXPECT_EQ(out, (Bytes{1, 2, 3}));
  source.SetPosition(1);
  ExpectError<EReadError>([&] { source.ReadBuffer(out); }, "Stream read error");

  CappedStream sink(3);
  sink.WriteBuffer(Bytes{1, 2, 3});
  ExpectError<EWriteError>([&] { sink.WriteBuffer(Bytes{4}); }, "Stream write error");
}

class FileStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "imaging_stream_XXXXXX";
    // mkdtemp writes the generated name over the X's in pattern, so the string must be writable
    // and dir_ is set only afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
  static std::string Content(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  std::filesystem::path dir_;
};

TEST_F(FileStreamTest, ReadsAndTakesNoWrites) {
  const std::string path = PathOf("a.bin");
  // The temporary stream closes at the end of the statement, so the text is in the file before it
  // is opened for reading.
  std::ofstream(path) << "abcd";

  TFileStream in(path, TFileStream::Mode::OpenRead);
  in.SetPosition(1);
  EXPECT_EQ(in.Size(), 4);
  EXPECT_EQ(in.Position(), 1);  // measuring the size keeps the position
  Bytes out(3, 0);
  in.ReadBuffer(out);
  EXPECT_EQ(out, (Bytes{'b', 'c', 'd'}));
  ExpectError<EReadError>([&] { in.ReadBuffer(out); }, "Stream read error");
  EXPECT_THROW(in.Seek(-1, SeekOrigin::Begin), EStreamError);
  ExpectError<EWriteError>([&] { in.WriteBuffer(Bytes{1}); }, "Stream write error");
  EXPECT_EQ(Content(path), "abcd");
}

TEST_F(FileStreamTest, SmallReadsAnywhereGiveTheFilesBytes) {
  // Longer than a block read at once, so that reads cross its end and start past it.
  Bytes bytes(20000);
  // The i / 256 term shifts the pattern by one in each block of 256 bytes: byte 0 is 0 and byte
  // 256 is 1. Without it the bytes would repeat and data from the wrong block could pass.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  const std::string path = PathOf("long.bin");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  TFileStream in(path, TFileStream::Mode::OpenRead);
  // 8180 + 20 and 8000 + 200 cross 8192, 16383 + 2 crosses 16384, and the 9000 bytes starting at
  // 110 are longer than 8192. Others end exactly at the file's end, run over it, start at or past
  // it, or ask for nothing.
  const struct Read {
    std::int64_t at;  // -1: where the last read ended
    std::size_t length;
  } reads[] = {{0, 6},     {-1, 16},   {-1, 40},   {8180, 20}, {8000, 200}, {100, 10}, {-1, 9000},
               {19990, 10}, {19995, 10}, {20000, 4}, {30000, 4}, {12, 0},     {16383, 2}};
  std::int64_t position = 0;
  for (const Read& r : reads) {
    if (r.at >= 0) {
      in.SetPosition(r.at);
      position = r.at;
    }
    Bytes out(r.length, 0xEE);
    const std::size_t got = in.Read(out);
    // Past the end the subtraction would be negative and turn into a huge size_t, so that case is
    // answered first.
    const std::size_t expected =
        position >= 20000 ? 0 : std::min<std::size_t>(r.length, std::size_t(20000 - position));
    SCOPED_TRACE(testing::Message() << "at " << position << ", " << r.length << " bytes");
    ASSERT_EQ(got, expected);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + std::ptrdiff_t(got), bytes.begin() + position));
    position += std::int64_t(got);
    EXPECT_EQ(in.Position(), position);
  }
  EXPECT_EQ(in.Size(), 20000);
}

TEST_F(FileStreamTest, OpenFailuresNameThePath) {
  ExpectError<EFOpenError>([&] { TFileStream stream(PathOf("missing.ico"), TFileStream::Mode::OpenRead); },
                           "Cannot open file " + PathOf("missing.ico"));
  // POSIX lets a directory be opened for reading, so a successful open call is not enough to
  // accept the path.
  ExpectError<EFOpenError>([&] { TFileStream stream(dir_.string(), TFileStream::Mode::OpenRead); },
                           "Cannot open file " + dir_.string());
}

}  // namespace
}  // namespace imaging
