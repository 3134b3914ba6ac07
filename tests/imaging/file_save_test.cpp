/*
 * Checks that a save which fails loses nothing: the old file keeps its bytes, a fresh name stays
 * absent, and no stray file remains in the folder. Save turns the result of a call into a Raised
 * value, so a table of injected faults can be compared with the exception, the content on disk and
 * the file count. Further tests cover targets that cannot be replaced, the variant that declines a
 * taken name, and an icon saved through its own method.
 */
#include "imaging/file_save.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "imaging/exception.h"
#include "imaging/icon.h"
#include "platform/fs/testing.h"
#include "tests/imaging/icon_fixtures.h"

namespace imaging_test {
namespace {

using fs::testing::Step;

const Bytes kOld = {'o', 'l', 'd'};
// Differs from kOld in both length and content (766 bytes against 3), so a partly written file
// equals neither and fails the comparisons.
const Bytes kNew(766, 0x42);

enum class Raised { Nothing, Create, Write };

// Saves kNew to `path` (`only_new`: where nothing has the name) and tells what was raised; the
// error texts are checked on the way.
Raised Save(const std::string& path, bool only_new = false) {
  try {
    if (only_new) {
      // False would mean that the name is taken, so `only_new` must come with a path where nothing
      // exists yet.
      EXPECT_TRUE(imaging::SaveToNewFile(path, kNew));
    } else {
      imaging::SaveToFile(path, kNew);
    }
    return Raised::Nothing;
  } catch (const imaging::EWriteError& e) {
    EXPECT_STREQ(e.what(), "Stream write error");
    return Raised::Write;
  } catch (const imaging::EFCreateError& e) {
    EXPECT_EQ(e.Message(), "Cannot create file " + path);
    return Raised::Create;
  }
}

TEST(FileSaveTest, FailuresRaiseTheDesignErrorsAndLoseNothing) {
  struct Case {
    const char* name;
    std::vector<Step> faults;  // the step of an existing file's way, and of a new name's
    int err;
    Raised over_existing;
    Raised on_new_name;  // a new name is not flushed
  };
  // Rows with two steps fault both ways of saving: in FailedRenameOrLink the overwrite meets
  // Rename and the new name meets Link. In FailedFlush the overwrite raises Write and old.bmp
  // keeps its 3 bytes, while both new names succeed.
  const Case cases[] = {
      {"Succeeds", {}, 0, Raised::Nothing, Raised::Nothing},
      {"FullDisk", {Step::Write}, ENOSPC, Raised::Write, Raised::Write},
      {"Quota", {Step::Write}, EDQUOT, Raised::Write, Raised::Write},
      {"FailedFlush", {Step::Fsync}, EIO, Raised::Write, Raised::Nothing},
      {"FailedClose", {Step::Close}, EIO, Raised::Write, Raised::Write},
      {"NoRightToCreate", {Step::Create, Step::CreateUnnamed}, EACCES, Raised::Create, Raised::Create},
      {"FailedRenameOrLink", {Step::Rename, Step::Link}, EPERM, Raised::Create, Raised::Create},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::filesystem::path folder = std::filesystem::path(dir.File("x")).parent_path();
    // Paths as the ICO to BMP page forms them, with two separators in a row.
    const std::string existing = folder.string() + "//old.bmp";
    const std::string fresh = folder.string() + "//new.bmp";
    WriteFile(existing, kOld);
    // A std::list builds each fault in place and never relocates it, as a growing vector would.
    // Declared after `dir`, the faults live through all three saves and are destroyed before the
    // folder is.
    std::list<fs::testing::Fault> faults;
    for (Step step : c.faults) faults.emplace_back(step, c.err, 100);
    EXPECT_EQ(Save(existing), c.over_existing);
    EXPECT_EQ(ReadFile(existing), c.over_existing == Raised::Nothing ? kNew : kOld);
    EXPECT_EQ(Save(fresh), c.on_new_name);
    EXPECT_EQ(std::filesystem::exists(fresh), c.on_new_name == Raised::Nothing);
    const std::string only_new = folder.string() + "//only new.bmp";
    EXPECT_EQ(Save(only_new, true), c.on_new_name);
    EXPECT_EQ(std::filesystem::exists(only_new), c.on_new_name == Raised::Nothing);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}),
              c.on_new_name == Raised::Nothing ? 3 : 1);
  }
}

TEST(FileSaveTest, LockedMissingOrFolderTargetCannotBeCreated) {
  TempDir dir;
  const std::string held = dir.File("held.ico");
  WriteFile(held, kOld);
  const int other = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  // A flock lock belongs to the open file description, so it stands against a save made by this
  // same process. Being shared, it conflicts only with a request for an exclusive lock.
  ASSERT_EQ(::flock(other, LOCK_SH), 0);
  std::filesystem::create_directory(dir.File("folder.ico"));
  std::vector<std::string> paths = {held, dir.File("no such folder/x.ico"), dir.File("folder.ico")};
  // A link another user left in a shared folder, to one of the user's files (root can make one).
  const std::string shared = dir.File("shared");
  std::filesystem::create_directory(shared);
  const std::string planted = shared + "/planted.ico";
  // The mode is set by chmod because create_directory applies the umask and gives no sticky bit.
  // lchown changes the owner of the link itself, where chown would follow it to held.ico. If a
  // step fails, the path is left out and the other three are still tested.
  if (::geteuid() == 0 && ::chmod(shared.c_str(), 01777) == 0 && ::symlink(held.c_str(), planted.c_str()) == 0 &&
      ::lchown(planted.c_str(), 65534, 65534) == 0) {
    paths.push_back(planted);
  }
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    try {
      imaging::SaveToFile(path, kNew);
      ADD_FAILURE() << "no error";
    } catch (const imaging::EFCreateError& e) {
      EXPECT_EQ(e.Message(), "Cannot create file " + path);
    }
  }
  ::close(other);
  // Where the link was made, this covers it too, since it points to held.ico.
  EXPECT_EQ(ReadFile(held), kOld);
}

TEST(FileSaveTest, SavingToANewFileLeavesWhatHasTheNameAlone) {
  TempDir dir;
  const std::string existing = dir.File("old.bmp");
  WriteFile(existing, kOld);
  std::filesystem::create_directory(dir.File("folder.bmp"));
  for (const std::string& path : {existing, dir.File("folder.bmp")}) {
    SCOPED_TRACE(path);
    // A taken name is answered with false and no exception, for a folder as for a file; the
    // missing parent folder below raises instead.
    EXPECT_FALSE(imaging::SaveToNewFile(path, kNew));
  }
  EXPECT_EQ(ReadFile(existing), kOld);
  EXPECT_THROW(imaging::SaveToNewFile(dir.File("no such folder/x.bmp"), kNew), imaging::EFCreateError);
}

TEST(FileSaveTest, IconSavedOnAFullDiskKeepsTheOldIcon) {
  TempDir dir;
  const std::string path = dir.File("icon.ico");
  WriteFile(path, kOld);
  imaging::TIcon icon;
  // release() gives up the fixture's ownership, so the handle is left to the icon that adopts it.
  icon.AdoptHandle(SolidIcon(32, 32, gdi::RGB(0, 0, 255)).release());
  fs::testing::Fault full(Step::Write, ENOSPC, 200);
  EXPECT_THROW(icon.WriteToFile(path), imaging::EWriteError);
  EXPECT_EQ(ReadFile(path), kOld);
}

}  // namespace
}  // namespace imaging_test
