/*
 * Checks that a safe file write either puts the whole content in place or leaves the folder as it
 * was. The tests work in a fresh temporary folder and compare the returned errno value, the bytes
 * and mode on disk, and the sorted folder listing. A Watch callback sees the steps of a write in
 * order and can also disturb the folder between them, while a Fault makes a chosen step fail with
 * a given error. Both act while their object lives, so the scopes in the tests decide which writes
 * they touch.
 */
#include "platform/fs/safe_write.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/fs/file.h"
#include "platform/fs/testing.h"

namespace {

using fs::testing::Step;
namespace stdfs = std::filesystem;

// Gives each test its own folder, so a listing holds only what that test and the write under test
// put there.
class SafeWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "fs_safe_write_XXXXXX";
    // mkdtemp overwrites the XXXXXX in place, so pattern holds the real folder name only after
    // this call has succeeded.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    ::chmod(dir_.c_str(), 0700);
    // A folder left without write permission could not be emptied by remove_all. The iterator
    // enters a folder only when it advances, so the chmod below takes effect before the descent.
    for (const auto& entry : stdfs::recursive_directory_iterator(dir_)) {
      // The symlink test must come first: is_directory and chmod both follow links, so a link
      // would change its target's mode, and a link that points to itself cannot be resolved at
      // all.
      if (!entry.is_symlink() && entry.is_directory()) ::chmod(entry.path().c_str(), 0700);
    }
    stdfs::remove_all(dir_);
  }

  // The name may hold a subfolder, as in "real/icon.ico", and a trailing slash is kept, as in
  // "folder/".
  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
  // Creates or truncates the file. The stream is a temporary, so it is flushed and closed by the
  // end of the statement and the bytes are there for the next call.
  static void Put(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }
  // A missing file reads as an empty string, so tests that care about absence check the names or
  // stdfs::exists as well.
  static std::string Content(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Returns 0 on success and an errno value otherwise. The bytes are passed as a view, so content
  // must outlive the call.
  static int Write(const std::string& path, const std::string& content) {
    return fs::WriteFileSafely(path, {reinterpret_cast<const std::uint8_t*>(content.data()), content.size()});
  }
  // The names in the folder, so that a leftover temporary file shows.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : stdfs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order; sorting lets the tests compare against a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
  }
  // stat follows links, so this is the mode of the final file. The mask drops the file type bits
  // and keeps permissions with setuid, setgid and sticky.
  static mode_t Permissions(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
  }

  stdfs::path dir_;
};

// With no old content to lose, a new name needs no Fsync: the data goes to an unnamed file that
// gets its name by a link once it is complete.
TEST_F(SafeWriteTest, NewNameIsWrittenWithoutFlushAndWithTheUmask) {
  const std::string path = PathOf("new.ico");
  std::vector<Step> steps;
  fs::testing::Watch watch([&](Step step, const std::string&) { steps.push_back(step); });
  // The umask belongs to the whole process and differs between machines, so it is fixed for this
  // one write and then put back. A mode of 0666 under 022 becomes the 0644 expected below.
  const mode_t old_mask = ::umask(022);
  EXPECT_EQ(Write(path, "fresh"), 0);
  ::umask(old_mask);
  EXPECT_EQ(Content(path), "fresh");
  EXPECT_EQ(Permissions(path), 0644u);
  EXPECT_EQ(Names(), std::vector<std::string>{"new.ico"});
  EXPECT_EQ(steps, (std::vector<Step>{Step::CreateUnnamed, Step::Write, Step::Link, Step::Close}));
}

// Where an unnamed file cannot be made, or cannot be linked, the write starts again with a named
// temporary file and a rename, and still succeeds.
TEST_F(SafeWriteTest, NewNameTakesTheNamedWayWhereUnnamedFilesCannotBeMadeOrLinked) {
  struct Case {
    const char* name;
    Step step;
    int err;
    // The steps seen before the fallback, including the one that fails.
    std::vector<Step> steps;
  };
  // The fallback for a new name has no Fsync either, unlike the replacement of an existing file.
  const std::vector<Step> named = {Step::Create, Step::Write, Step::Close, Step::Rename};
  // The first two cases fail at once, so only one step precedes the fallback. In the third the
  // unnamed file already exists and is written, so it must also be closed: four steps, then the
  // four of the named way.
  const std::vector<Case> cases = {
      {"NoUnnamedFiles", Step::CreateUnnamed, EOPNOTSUPP, {Step::CreateUnnamed}},
      {"OldKernel", Step::CreateUnnamed, EISDIR, {Step::CreateUnnamed}},
      {"NoProc", Step::Link, ENOENT, {Step::CreateUnnamed, Step::Write, Step::Link, Step::Close}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = PathOf(std::string(c.name) + ".bmp");
    std::vector<Step> steps;
    fs::testing::Watch watch([&](Step step, const std::string&) { steps.push_back(step); });
    {
      fs::testing::Fault fault(c.step, c.err);
      EXPECT_EQ(Write(path, "named"), 0);
      std::vector<Step> expected = c.steps;
      expected.insert(expected.end(), named.begin(), named.end());
      // Compared before the second write below, which adds its own steps to the same vector.
      EXPECT_EQ(steps, expected);
      EXPECT_EQ(Content(path), "named");
      // The named way still leaves nothing when it fails.
      fs::testing::Fault rename(Step::Rename, EACCES);
      // The outer fault is still in force here and pushes this write onto the named way; without
      // it the Rename step would not be reached and the second fault would not fire.
      EXPECT_EQ(Write(PathOf("never.bmp"), "x"), EACCES);
    }
    EXPECT_FALSE(stdfs::exists(PathOf("never.bmp")));
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"NoProc.bmp", "NoUnnamedFiles.bmp", "OldKernel.bmp"}));
}

// The first attempt treats the name as new. When the link finds the name taken, the write starts
// over as a replacement, with the flush and the kept permissions that go with one.
TEST_F(SafeWriteTest, NameMadeByAnotherProgramMeanwhileIsReplacedAsAnExistingFile) {
  const std::string path = PathOf("raced.ico");
  std::vector<Step> steps;
  fs::testing::Watch watch([&](Step step, const std::string&) {
    steps.push_back(step);
    // The callback runs before the step takes effect, so a file made here is in the way of the
    // link that follows.
    if (step == Step::Link && !stdfs::exists(path)) {
      Put(path, "theirs");
      ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    }
  });
  EXPECT_EQ(Write(path, "ours"), 0);
  EXPECT_EQ(Content(path), "ours");
  // 0600 is the mode the other program gave its file, not one derived from the umask.
  EXPECT_EQ(Permissions(path), 0600u);
  EXPECT_EQ(Names(), std::vector<std::string>{"raced.ico"});
  // The first four steps are the failed attempt as a new name, the last five the replacement.
  EXPECT_EQ(steps, (std::vector<Step>{Step::CreateUnnamed, Step::Write, Step::Link, Step::Close, Step::Create,
                                      Step::Write, Step::Fsync, Step::Close, Step::Rename}));
}

// The new content is much shorter than the old, so an overwrite in place without truncation would
// leave a tail of old bytes.
TEST_F(SafeWriteTest, ExistingFileIsFlushedReplacedWholeAndKeepsItsPermissions) {
  const std::string path = PathOf("old.ico");
  Put(path, "older and much longer content");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  std::vector<Step> steps;
  // Stays empty if the Rename step is not reached, so the final comparison also proves that the
  // reader was tried.
  std::optional<int> reader_err;
  fs::testing::Watch watch([&](Step step, const std::string& temporary) {
    steps.push_back(step);
    // The name is first tried as a new one, through an unnamed file; the replacement's own
    // temporary file is in the target's folder.
    if (steps.size() > 4) {
      // A rename works only within one file system, so the temporary file has to be next to its
      // target.
      EXPECT_EQ(stdfs::path(temporary).parent_path(), dir_);
    }
    if (step == Step::Rename) {
      // A reader meets the writer's lock while the file is replaced.
      int err = 0;
      EXPECT_EQ(fs::File::OpenShared(path, err), nullptr);
      reader_err = err;
    }
  });
  EXPECT_EQ(Write(path, "new"), 0);
  EXPECT_EQ(Content(path), "new");
  EXPECT_EQ(Permissions(path), 0640u);
  EXPECT_EQ(Names(), std::vector<std::string>{"old.ico"});
  EXPECT_EQ(steps, (std::vector<Step>{Step::CreateUnnamed, Step::Write, Step::Link, Step::Close, Step::Create,
                                      Step::Write, Step::Fsync, Step::Close, Step::Rename}));
  EXPECT_EQ(reader_err, EWOULDBLOCK);
}

// One failing step and what must come of it.
struct FaultCase {
  const char* name;
  Step step;
  int err;
  // Whether the target is there before the write, which decides between the new-name and the
  // replacement path.
  bool existing;
  int expected;  // what the write returns
};

// GoogleTest finds this by argument lookup and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class SafeWriteFaultTest : public SafeWriteTest, public ::testing::WithParamInterface<FaultCase> {};

// Whichever step fails, the caller gets that step's error, the old content survives and no
// temporary file stays behind.
TEST_P(SafeWriteFaultTest, FailureLeavesTheFolderAsItWas) {
  const FaultCase& c = GetParam();
  const std::string path = PathOf("target.bmp");
  if (c.existing) Put(path, "the user's old bytes");
  const std::vector<std::string> before = Names();
  fs::testing::Fault fault(c.step, c.err, 10);
  EXPECT_EQ(Write(path, std::string(100, 'n')), c.expected);
  // Zero is expected only for NoFlushForNewName, where the armed Fsync step is not part of the
  // path and the write must succeed.
  if (c.expected != 0) {
    EXPECT_EQ(Names(), before);
    if (c.existing) {
      EXPECT_EQ(Content(path), "the user's old bytes");
    }
  } else {
    EXPECT_EQ(Content(path), std::string(100, 'n'));
  }
}

// CreateUnnamed with EACCES and Link with ENOSPC are reported as they are. They differ from the
// EOPNOTSUPP, EISDIR and ENOENT cases above, which lead to the named way. The case names become
// test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Steps, SafeWriteFaultTest,
    ::testing::Values(FaultCase{"FullDiskOverExisting", Step::Write, ENOSPC, true, ENOSPC},
                      FaultCase{"FullDiskOnNewName", Step::Write, ENOSPC, false, ENOSPC},
                      FaultCase{"QuotaOnNewName", Step::Write, EDQUOT, false, EDQUOT},
                      FaultCase{"FlushFailsOverExisting", Step::Fsync, EIO, true, EIO},
                      FaultCase{"NoFlushForNewName", Step::Fsync, EIO, false, 0},
                      FaultCase{"CloseFailsOverExisting", Step::Close, EIO, true, EIO},
                      FaultCase{"CloseFailsOnNewName", Step::Close, EDQUOT, false, EDQUOT},
                      FaultCase{"RenameFailsOverExisting", Step::Rename, EBUSY, true, EBUSY},
                      FaultCase{"LinkFailsOnNewName", Step::Link, ENOSPC, false, ENOSPC},
                      FaultCase{"CreateRefused", Step::Create, EACCES, true, EACCES},
                      FaultCase{"CreateRefusedOnNewName", Step::CreateUnnamed, EACCES, false, EACCES}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SafeWriteTest, TargetLockedByAnotherProgramIsRefusedAndKept) {
  const std::string path = PathOf("held.ico");
  Put(path, "kept");
  // Even a shared lock, held by a mere reader, must refuse the write.
  for (int operation : {LOCK_SH, LOCK_EX}) {
    SCOPED_TRACE(operation);
    // flock locks belong to an open file, so a second descriptor stands for another program.
    const int other = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, operation), 0);
    EXPECT_EQ(Write(path, "new"), EWOULDBLOCK);
    EXPECT_EQ(Content(path), "kept");
    EXPECT_EQ(Names(), std::vector<std::string>{"held.ico"});
    ::close(other);
  }
  // Closing the descriptor dropped its lock, so the same write now goes through.
  EXPECT_EQ(Write(path, "new"), 0);
  EXPECT_EQ(Content(path), "new");
}

// The write follows links to the final file and replaces that one; replacing the name it was given
// would turn the link into a plain file.
TEST_F(SafeWriteTest, LinkAtTheTargetReplacesTheFileItNames) {
  stdfs::create_directory(dir_ / "real");
  Put(PathOf("real/icon.ico"), "old");
  ASSERT_EQ(::chmod(PathOf("real/icon.ico").c_str(), 0604), 0);
  stdfs::create_symlink("real/icon.ico", dir_ / "link.ico");
  stdfs::create_symlink("link.ico", dir_ / "link2.ico");  // a chain of relative links
  // Goes from link2.ico to link.ico to real/icon.ico, with each relative link read from the folder
  // that holds it.
  EXPECT_EQ(Write(PathOf("link2.ico"), "via link"), 0);
  EXPECT_TRUE(stdfs::is_symlink(dir_ / "link.ico"));
  EXPECT_TRUE(stdfs::is_symlink(dir_ / "link2.ico"));
  EXPECT_EQ(Content(PathOf("real/icon.ico")), "via link");
  EXPECT_EQ(Permissions(PathOf("real/icon.ico")), 0604u);
  EXPECT_EQ(stdfs::directory_iterator(dir_ / "real")->path().filename(), "icon.ico");

  // A link to a missing file makes that file; an absolute link is followed as well.
  stdfs::create_symlink(dir_ / "real/made.ico", dir_ / "dangling.ico");
  EXPECT_EQ(Write(PathOf("dangling.ico"), "made"), 0);
  EXPECT_EQ(Content(PathOf("real/made.ico")), "made");
  EXPECT_TRUE(stdfs::is_symlink(dir_ / "dangling.ico"));

  // A link to itself has no final file, so the search must end with an error rather than run on.
  stdfs::create_symlink("loop.ico", dir_ / "loop.ico");
  EXPECT_EQ(Write(PathOf("loop.ico"), "x"), ELOOP);
}

// Folders, pipes and devices must be recognised before they are opened for writing: a plain
// write-only open of a fifo without a reader would block the test.
TEST_F(SafeWriteTest, WhatIsNotAFileIsRefusedUntouched) {
  stdfs::create_directory(dir_ / "folder");
  ASSERT_EQ(::mkfifo(PathOf("fifo").c_str(), 0600), 0);
  // Making a device node usually needs root, so its case is added only if this call worked.
  const bool have_device = ::mknod(PathOf("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  struct Case {
    std::string path;
    int err;
  };
  std::vector<Case> cases = {
      {PathOf("folder"), EISDIR},
      {PathOf("folder/"), EISDIR},
      {PathOf("fifo"), EINVAL},
      {PathOf("missing/x.ico"), ENOENT},
      {"", ENOENT},
  };
  if (have_device) cases.push_back({PathOf("null"), EINVAL});
  const std::vector<std::string> before = Names();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Write(c.path, "x"), c.err);
  }
  EXPECT_EQ(Names(), before);
  EXPECT_TRUE(stdfs::is_fifo(dir_ / "fifo"));
  if (have_device) {
    EXPECT_TRUE(stdfs::is_character_file(dir_ / "null"));
  }
}

// The variant for new files refuses a taken name of whatever kind. It does not follow links, so
// even a dangling one counts as taken.
TEST_F(SafeWriteTest, NewFileIsWrittenOnlyWhereNothingHasTheName) {
  stdfs::create_directory(dir_ / "folder");
  Put(PathOf("file.bmp"), "the user's");
  stdfs::create_symlink("file.bmp", dir_ / "link.bmp");
  stdfs::create_symlink("missing.bmp", dir_ / "dangling.bmp");
  ASSERT_EQ(::mkfifo(PathOf("fifo").c_str(), 0600), 0);
  const auto write_new = [](const std::string& path, const std::string& content) {
    return fs::WriteNewFileSafely(path, {reinterpret_cast<const std::uint8_t*>(content.data()), content.size()});
  };
  for (const char* name : {"folder", "file.bmp", "link.bmp", "dangling.bmp", "fifo"}) {
    SCOPED_TRACE(name);
    const std::vector<std::string> before = Names();
    EXPECT_EQ(write_new(PathOf(name), "new"), EEXIST);
    EXPECT_EQ(Names(), before);
  }
  EXPECT_EQ(Content(PathOf("file.bmp")), "the user's");
  // Following dangling.bmp would have created this file.
  EXPECT_FALSE(stdfs::exists(dir_ / "missing.bmp"));

  std::vector<Step> steps;
  {
    // The inner scope ends the recording, so the later writes do not add to steps.
    fs::testing::Watch watch([&](Step step, const std::string&) { steps.push_back(step); });
    EXPECT_EQ(write_new(PathOf("new.bmp"), "fresh"), 0);
  }
  EXPECT_EQ(Content(PathOf("new.bmp")), "fresh");
  EXPECT_EQ(steps, (std::vector<Step>{Step::CreateUnnamed, Step::Write, Step::Link, Step::Close}));

  // Where unnamed files cannot be had, the named way still leaves a taken name alone.
  struct NoUnnamed {
    Step step;
    int err;
    const char* name;
  };
  for (const NoUnnamed& c : {NoUnnamed{Step::CreateUnnamed, EOPNOTSUPP, "no-unnamed.bmp"},
                             NoUnnamed{Step::Link, ENOENT, "no-proc.bmp"}}) {
    SCOPED_TRACE(c.name);
    fs::testing::Fault fault(c.step, c.err);
    // A plain rename would silently replace file.bmp, so this pins that the named way refuses a
    // taken name too.
    EXPECT_EQ(write_new(PathOf("file.bmp"), "new"), EEXIST);
    EXPECT_EQ(write_new(PathOf(c.name), "named"), 0);
    EXPECT_EQ(Content(PathOf(c.name)), "named");
  }
  EXPECT_EQ(Content(PathOf("file.bmp")), "the user's");

  // A failure leaves no file, and neither does a name another program takes meanwhile.
  {
    fs::testing::Fault full(Step::Write, ENOSPC, 2);
    EXPECT_EQ(write_new(PathOf("full.bmp"), "never"), ENOSPC);
  }
  EXPECT_FALSE(stdfs::exists(dir_ / "full.bmp"));
  // Takes the name just before the link. WriteFileSafely would go on to replace such a file; here
  // the error goes back to the caller.
  fs::testing::Watch raced([&](Step step, const std::string&) {
    if (step == Step::Link) Put(PathOf("raced.bmp"), "theirs");
  });
  EXPECT_EQ(write_new(PathOf("raced.bmp"), "ours"), EEXIST);
  EXPECT_EQ(Content(PathOf("raced.bmp")), "theirs");
  // Neither full.bmp nor a temporary file is in the list.
  EXPECT_EQ(Names(), (std::vector<std::string>{"dangling.bmp", "fifo", "file.bmp", "folder", "link.bmp",
                                               "new.bmp", "no-proc.bmp", "no-unnamed.bmp", "raced.bmp"}));
}

// Runs `check` as an ordinary user: root may write anywhere, so a root test drops to nobody in a
// child process. Returns false when that is impossible.
template <typename Check>
bool AsOrdinaryUser(const stdfs::path& dir, Check check) {
  if (::geteuid() != 0) {
    check();
    return true;
  }
  constexpr uid_t kNobody = 65534;
  if (::chmod(dir.c_str(), 0755) != 0) return false;
  for (const auto& entry : stdfs::recursive_directory_iterator(dir)) {
    // lchown changes a link itself and not the file it points to.
    if (::lchown(entry.path().c_str(), kNobody, kNobody) != 0) return false;
  }
  if (::lchown(dir.c_str(), kNobody, kNobody) != 0) return false;
  // Dropping root cannot be undone in this process, so the check runs in a child and the parent
  // stays able to clean up.
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    // The group goes first, because after setuid the process may no longer change it. Exit code 2
    // keeps a failed switch apart from a failed check, and _exit skips the parent's cleanup code
    // copied by the fork.
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
    check();
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // Failures recorded in the child are not seen by the parent's test, so the exit status carries
  // them over. A child killed by a signal fails here as well.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the check as another user failed";
  return true;
}

TEST_F(SafeWriteTest, ReadOnlyFolderAndReadOnlyFileAreRefusedUntouched) {
  stdfs::create_directory(dir_ / "locked");
  Put(PathOf("locked/old.ico"), "old");
  Put(PathOf("readonly.ico"), "mine");
  ASSERT_EQ(::chmod(PathOf("readonly.ico").c_str(), 0444), 0);
  // The folder is locked last, after its file has been made.
  ASSERT_EQ(::chmod(PathOf("locked").c_str(), 0555), 0);
  const bool ran = AsOrdinaryUser(dir_, [&] {
    // old.ico itself is writable, but its replacement needs a new entry in the folder, which mode
    // 0555 forbids.
    EXPECT_EQ(Write(PathOf("locked/old.ico"), "new"), EACCES);
    EXPECT_EQ(Write(PathOf("locked/new.ico"), "new"), EACCES);
    EXPECT_EQ(Content(PathOf("locked/old.ico")), "old");
    EXPECT_FALSE(stdfs::exists(dir_ / "locked/new.ico"));
    EXPECT_EQ(std::distance(stdfs::directory_iterator(dir_ / "locked"), {}), 1);
    // This file lies in a writable folder, where a rename would succeed whatever the file's mode,
    // so the refusal has to come from a check of the file itself.
    EXPECT_EQ(Write(PathOf("readonly.ico"), "new"), EACCES);
    EXPECT_EQ(Content(PathOf("readonly.ico")), "mine");
  });
  if (!ran) GTEST_SKIP() << "cannot act as an ordinary user here";
}

}  // namespace
