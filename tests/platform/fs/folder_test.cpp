/*
 * Checks the folder calls against a real file system: making one folder below a chosen parent,
 * removing an empty one, and finding or listing subfolders. The calls that change something return
 * 0 or an errno value, so the tests are mostly tables of a name and its expected result. Around
 * each create or remove the whole scratch tree is compared before and after, which also catches
 * changes made in the wrong place. Symbolic links run through all the tests, since some calls must
 * follow them and others must refuse them.
 */
#include "platform/fs/folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace stdfs = std::filesystem;

class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "fs_folder_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // The chooser's selected folder, with a folder beside it that names must not reach.
    stdfs::create_directories(dir_ / "selected" / "a");
    stdfs::create_directories(dir_ / "outside");
    // A link inside the selected folder that leads out of it: a name such as "link/b" looks
    // harmless as text, and only the file system can tell that it leaves the parent.
    stdfs::create_directory_symlink(dir_ / "outside", dir_ / "selected" / "link");
    std::ofstream(dir_ / "selected" / "file.txt") << "x";
  }
  void TearDown() override { stdfs::remove_all(dir_); }

  std::string Selected() const { return (dir_ / "selected").string(); }
  // Everything below the scratch folder, so that a test sees what a call made anywhere in it.
  std::vector<std::string> Tree() const {
    std::vector<std::string> paths;
    // The iterator lists links to folders without entering them, so what lies in "outside" appears
    // once, under its own path.
    for (const auto& entry : stdfs::recursive_directory_iterator(dir_)) {
      paths.push_back(stdfs::relative(entry.path(), dir_).string());
    }
    // Directory order is unspecified; sorted, two listings of an unchanged tree compare equal.
    std::sort(paths.begin(), paths.end());
    return paths;
  }

  stdfs::path dir_;
};

// Names may have several parts as long as all but the last exist: "a/b" works because SetUp made
// "a", while "missing/b" gives ENOENT. Empty, "." and ".." parts, and a leading or trailing slash,
// give EINVAL before anything is made, even where the path would lead back to a real folder.
TEST_F(FolderTest, CreateFolderInMakesOneFolderInsideTheParentOrNothing) {
  constexpr int kRefusedLink = -1;  // the kernel says ENOTDIR or ELOOP
  const struct {
    const char* name;
    int result;
    const char* made;  // relative to the selected folder; null: nothing is made anywhere
  } cases[] = {
      {"New", 0, "New"},
      {"   ", 0, "   "},
      {"图标 输出", 0, "图标 输出"},
      {"a/b", 0, "a/b"},
      {"a", EEXIST, nullptr},
      {"file.txt", EEXIST, nullptr},
      {"missing/b", ENOENT, nullptr},
      {"link/b", kRefusedLink, nullptr},  // would land in the folder beside
      {"link", EEXIST, nullptr},
      {"", EINVAL, nullptr},
      {".", EINVAL, nullptr},
      {"..", EINVAL, nullptr},
      {"../outside/x", EINVAL, nullptr},
      {"a/../../outside/x", EINVAL, nullptr},
      {"/x", EINVAL, nullptr},
      {"a//b", EINVAL, nullptr},
      {"New/", EINVAL, nullptr},
      {"file.txt/b", ENOTDIR, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> before = Tree();
    const int result = fs::CreateFolderIn(Selected(), c.name);
    if (c.result == kRefusedLink) {
      EXPECT_TRUE(result == ENOTDIR || result == ELOOP) << result;
    } else {
      EXPECT_EQ(result, c.result);
    }
    if (c.made == nullptr) {
      EXPECT_EQ(Tree(), before);
    } else {
      EXPECT_TRUE(stdfs::is_directory(dir_ / "selected" / c.made));
      // Exactly one entry more: neither a parent folder nor anything beside the selected folder
      // was made along with it.
      EXPECT_EQ(Tree().size(), before.size() + 1);
      // Taken away again, so that the cases do not build on each other's folders.
      stdfs::remove(dir_ / "selected" / c.made);
    }
  }
}

TEST_F(FolderTest, CreateFolderInFailsForAMissingParentOrATooLongName) {
  EXPECT_EQ(fs::CreateFolderIn((dir_ / "gone").string(), "New"), ENOENT);
  // Common Linux file systems allow 255 bytes for one name, so 300 are refused by the system.
  EXPECT_EQ(fs::CreateFolderIn(Selected(), std::string(300, 'n')), ENAMETOOLONG);
  // The length of 3 keeps the zero byte in the string. Cut off at that byte, the name would be
  // "a", which exists, and the result would be EEXIST instead.
  EXPECT_EQ(fs::CreateFolderIn(Selected(), std::string("a\0b", 3)), EINVAL);
}

TEST_F(FolderTest, RemoveEmptyFolderRemovesOnlyAnEmptyFolder) {
  stdfs::create_directories(dir_ / "full_of_folder" / "inner");
  stdfs::create_directories(dir_ / "full_of_file");
  std::ofstream(dir_ / "full_of_file" / "keep.txt") << "keep";
  stdfs::create_directories(dir_ / "empty");
  stdfs::create_directories(dir_ / "empty_too");
  stdfs::create_directories(dir_ / "target");
  // With a slash at its end, the link's path must neither remove the link nor the empty folder it
  // leads to.
  stdfs::create_directory_symlink(dir_ / "target", dir_ / "to_target");
  const struct {
    std::string path;
    int result;
  } cases[] = {
      {(dir_ / "full_of_folder").string(), ENOTEMPTY},
      {(dir_ / "full_of_file").string(), ENOTEMPTY},
      {(dir_ / "empty").string(), 0},
      {(dir_ / "empty_too").string() + "/", 0},  // the folder path form
      {(dir_ / "to_target").string() + "/", ENOTDIR},
      {(dir_ / "gone").string(), ENOENT},
      {"/", EBUSY},
      {"//", EBUSY},
      {"", ENOENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Taken anew for each case, since earlier ones may have removed a folder. Only a result of 0
    // may shrink the tree, and by one entry: a full folder has to keep its contents.
    const std::vector<std::string> before = Tree();
    EXPECT_EQ(fs::RemoveEmptyFolder(c.path), c.result);
    EXPECT_EQ(Tree().size(), before.size() - (c.result == 0 ? 1 : 0));
  }
  EXPECT_TRUE(stdfs::exists(dir_ / "full_of_file" / "keep.txt"));
  EXPECT_TRUE(stdfs::exists(dir_ / "full_of_folder" / "inner"));
  EXPECT_TRUE(stdfs::is_directory(dir_ / "target"));
}

// HoldsFolder asks for at least one subfolder, FolderExists only for the folder itself. Hidden
// folders and links to folders count as subfolders; files, links to files and broken links do not,
// so "with_files" exists but holds none.
TEST_F(FolderTest, HoldsFolderAndFolderExistsSeeFoldersAndLinksToThem) {
  const stdfs::path base = dir_ / "cases";
  stdfs::create_directories(base / "with_folder" / "inner");
  stdfs::create_directories(base / "with_hidden" / ".inner");
  stdfs::create_directories(base / "with_link");
  stdfs::create_directory_symlink(dir_ / "outside", base / "with_link" / "to_folder");
  stdfs::create_directories(base / "with_files");
  std::ofstream(base / "with_files" / "a.ico") << "x";
  stdfs::create_symlink(base / "with_files" / "a.ico", base / "with_files" / "to_file");
  stdfs::create_symlink(base / "nowhere", base / "with_files" / "broken");
  stdfs::create_directories(base / "empty");
  const struct {
    const char* name;
    bool holds;
    bool exists;
  } cases[] = {
      {"with_folder", true, true},  {"with_hidden", true, true}, {"with_link", true, true},
      {"with_files", false, true},  {"empty", false, true},      {"gone", false, false},
      {"with_files/a.ico", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fs::HoldsFolder((base / c.name).string()), c.holds);
    EXPECT_EQ(fs::FolderExists((base / c.name).string()), c.exists);
  }
  EXPECT_TRUE(fs::FolderExists((base / "with_link" / "to_folder").string()));
  EXPECT_FALSE(fs::FolderExists(""));
}

TEST_F(FolderTest, ListFoldersNamesFoldersAndLinksToThemOnly) {
  const stdfs::path base = dir_ / "list";
  stdfs::create_directories(base / "plain");
  stdfs::create_directories(base / ".hidden");
  stdfs::create_directories(dir_ / "elsewhere");
  stdfs::create_directory_symlink(dir_ / "elsewhere", base / "to_folder");
  std::ofstream(base / "a.ico") << "x";
  stdfs::create_symlink(base / "a.ico", base / "to_file");
  stdfs::create_symlink(base / "nowhere", base / "broken");
  // An entry from before the call must be gone afterwards: the list is replaced, not added to. A
  // failed call leaves it empty too.
  std::vector<std::string> names = {"stale"};
  EXPECT_EQ(fs::ListFolders(base.string(), names), 0);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".hidden", "plain", "to_folder"}));
  EXPECT_EQ(fs::ListFolders((base / "missing").string(), names), ENOENT);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(fs::ListFolders((base / "a.ico").string(), names), ENOTDIR);
}

}  // namespace
