/*
 * Checks the path helpers: the file name part, changing an extension, the normal form of folder
 * paths, the default target folder and the test for an existing file. The first three work on the
 * text alone, so tables of made-up paths suffice. The default folder depends on HOME, which a
 * fixture saves and restores, and the last test needs real files and links.
 */
#include "platform/fs/path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

// The extension starts at the last dot after the last slash. So "a.b.ico" becomes "a.b.BMP", the
// dot in "/home/al.ice/Cat" is left alone, and ".hidden" is all extension and becomes ".BMP".
struct NameCase {
  const char* path;
  const char* name;
  const char* bmp;  // ChangeFileExt(path, ".BMP")
};

// "猫" is E7 8C AB, "图" is E5 9B BE: bytes above 0x7F only, next to dots and separators.
constexpr NameCase kNames[] = {
    {"/home/alice/Cat.ico", "Cat.ico", "/home/alice/Cat.BMP"},
    {"/home/alice/a.b.ico", "a.b.ico", "/home/alice/a.b.BMP"},
    {"/home/alice/Cat.ICO", "Cat.ICO", "/home/alice/Cat.BMP"},
    {"/home/alice/Cat", "Cat", "/home/alice/Cat.BMP"},
    {"/home/al.ice/Cat", "Cat", "/home/al.ice/Cat.BMP"},
    {"Cat.ico", "Cat.ico", "Cat.BMP"},
    {"/home/alice/", "", "/home/alice/.BMP"},
    {"/home/alice/Cat.", "Cat.", "/home/alice/Cat.BMP"},
    {"/home/alice/.hidden", ".hidden", "/home/alice/.BMP"},
    {"/图标/猫.图.ico", "猫.图.ico", "/图标/猫.图.BMP"},
    {"/图标.目录/猫", "猫", "/图标.目录/猫.BMP"},
    {"/tmp/\xE7\x8C\xAB\xE2\x80\xA4x", "\xE7\x8C\xAB\xE2\x80\xA4x", "/tmp/\xE7\x8C\xAB\xE2\x80\xA4x.BMP"},
};

TEST(PathTest, FileNamePartAndExtensionChange) {
  for (const NameCase& c : kNames) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(fs::FileNamePart(c.path), c.name);
    EXPECT_EQ(fs::ChangeFileExt(c.path, ".BMP"), c.bmp);
  }
  EXPECT_EQ(fs::ChangeFileExt("/x/Cat.BMP", ".ico"), "/x/Cat.ico");
  // An empty extension takes the dot away as well.
  EXPECT_EQ(fs::ChangeFileExt("/x/Cat.bmp", ""), "/x/Cat");
}

// Repeated slashes and "." parts go and one slash ends the path. ".." stays, and a path that is
// not absolute gives an empty string.
TEST(PathTest, FolderPathForm) {
  struct Case {
    const char* in;
    const char* out;
  };
  constexpr Case kCases[] = {
      {"/", "/"},
      {"/home/alice", "/home/alice/"},
      {"/home/alice/", "/home/alice/"},
      {"//home///Alice//", "/home/Alice/"},
      {"/home/./alice/.", "/home/alice/"},
      {"/home/../srv", "/home/../srv/"},
      {"/图标/猫", "/图标/猫/"},
      {"home/alice", ""},
      {"", ""},
  };
  for (const Case& c : kCases) EXPECT_EQ(fs::FolderPathForm(c.in), c.out) << c.in;
}

class HomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* home = std::getenv("HOME")) saved_ = home;
  }
  void TearDown() override {
    if (saved_) {
      ::setenv("HOME", saved_->c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
  }
  // Empty if HOME was not set at all, which TearDown must tell from a HOME set to an empty string.
  std::optional<std::string> saved_;
};

TEST_F(HomeTest, DefaultTargetFolderIsTheHomeInFolderForm) {
  ::setenv("HOME", "/home/alice", 1);
  EXPECT_EQ(fs::DefaultTargetFolder(), "/home/alice/");
  ::setenv("HOME", "/home//Bob/", 1);
  EXPECT_EQ(fs::DefaultTargetFolder(), "/home/Bob/");
}

TEST_F(HomeTest, WithoutAnAbsoluteHomeThePasswordEntryOrTheRootIsTaken) {
  for (const char* home : {"", "relative/home"}) {
    ::setenv("HOME", home, 1);
    const std::string folder = fs::DefaultTargetFolder();
    // The folder depends on the account running the test, so only its form is checked: normalizing
    // it again must change nothing.
    EXPECT_EQ(folder, fs::FolderPathForm(folder)) << home;
    EXPECT_TRUE(std::filesystem::is_directory(folder) || folder == "/") << folder;
  }
  ::unsetenv("HOME");
  EXPECT_EQ(fs::DefaultTargetFolder().front(), '/');
}

TEST(FileExistsTest, FoldersCountAsNoFile) {
  std::string pattern = ::testing::TempDir() + "fs_path_XXXXXX";
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path dir = pattern;
  std::ofstream(dir / "file") << "x";
  std::filesystem::create_directory(dir / "folder");
  std::filesystem::create_symlink(dir / "file", dir / "link_to_file");
  std::filesystem::create_symlink(dir / "folder", dir / "link_to_folder");
  // Links are judged by what they lead to, so one without a target counts as no file.
  std::filesystem::create_symlink(dir / "missing", dir / "dangling");
  struct Case {
    const char* name;
    bool exists;
  };
  for (const Case& c : {Case{"file", true}, Case{"folder", false}, Case{"link_to_file", true},
                        Case{"link_to_folder", false}, Case{"dangling", false}, Case{"missing", false}}) {
    EXPECT_EQ(fs::FileExists((dir / c.name).string()), c.exists) << c.name;
  }
  // Two separators in a row name the same file.
  EXPECT_TRUE(fs::FileExists(pattern + "//file"));
  std::filesystem::remove_all(dir);
}

}  // namespace
