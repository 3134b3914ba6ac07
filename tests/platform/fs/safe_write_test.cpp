/*
 * Drives fs::WriteFileSafely and fs::WriteNewFileSafely against real files in a fresh temporary
 * folder and checks the result code, the bytes, the permissions and the names left behind. A Watch
 * reports the steps the writer goes through and a Fault makes a chosen step fail with a chosen
 * errno, so both the order of the system calls and the handling of errors can be tested. The
 * expected sequences show two passes: the bytes first go to an unnamed file that is linked to the
 * target name, and if that name is taken a second, flushed file is renamed over it. Where unnamed
 * files do not work, a named temporary file takes their place. Some tests fork, to be killed part
 * way or to act as another user.
 */
#include "platform/fs/safe_write.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <signal.h>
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

// Gives each test its own folder, so that Names() can be compared with an exact list and a stray
// file from one test cannot disturb another.
class SafeWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so the pattern has to be a writable string,
    // and it holds the real path afterwards.
    std::string pattern = ::testing::TempDir() + "fs_safe_write_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  // Tests take write permission away from folders, and remove_all could not empty those as an
  // ordinary user. The iterator enters a folder after the loop body has run for it, so the chmod
  // comes in time for the descent too.
  void TearDown() override {
    ::chmod(dir_.c_str(), 0700);
    for (const auto& entry : stdfs::recursive_directory_iterator(dir_)) {
      // chmod and is_directory both follow links, so links are left out to keep the change away
      // from whatever they point to.
      if (!entry.is_symlink() && entry.is_directory()) ::chmod(entry.path().c_str(), 0700);
    }
    stdfs::remove_all(dir_);
  }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
  // Opening the stream cuts an existing file to nothing but keeps its inode and permissions, so a
  // chmod made earlier survives a second Put.
  static void Put(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }
  // A file that cannot be opened gives an empty string, the same as an empty file. Tests that must
  // tell the two apart also check Names() or exists().
  static std::string Content(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // The result is 0 or an error code, mostly an errno value, which the tests compare directly.
  static int Write(const std::string& path, const std::string& content) {
    return fs::WriteFileSafely(path, {reinterpret_cast<const std::uint8_t*>(content.data()), content.size()});
  }
  // The names in the folder, so that a leftover temporary file shows.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : stdfs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted and expected lists
    // must be in byte order, with capitals before small letters.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Follows links, so for a link this gives the mode of its target. The mask 07777 drops the file
  // type and keeps the set-id and sticky bits beside the nine access bits.
  static mode_t Permissions(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
  }

  stdfs::path dir_;
};

// No Fsync is expected here, because a new name has no older content that a crash could lose. The
// link is made before the close, while the descriptor still refers to the nameless file.
TEST_F(SafeWriteTest, NewNameIsWrittenWithoutFlushAndWithTheUmask) {
  const std::string path = PathOf("new.ico");
  std::vector<Step> steps;
  fs::testing::Watch watch([&](Step step, const std::string&) { steps.push_back(step); });
  // The mask is fixed so that the result does not depend on the shell running the test: 0666
  // without 022 gives 0644. It belongs to the whole process, so it is put back right after the
  // write.
  const mode_t old_mask = ::umask(022);
  EXPECT_EQ(Write(path, "fresh"), 0);
  ::umask(old_mask);
  EXPECT_EQ(Content(path), "fresh");
  EXPECT_EQ(Permissions(path), 0644u);
  EXPECT_EQ(Names(), std::vector<std::string>{"new.ico"});
  EXPECT_EQ(steps, (std::vector<Step>{Step::CreateUnnamed, Step::Write, Step::Link, Step::Close}));
}

TEST_F(SafeWriteTest, NewNameTakesTheNamedWayWhereUnnamedFilesCannotBeMadeOrLinked) {
  struct Case {
    const char* name;
    Step step;
    int err;
    // What the first attempt does before it gives up. The failing step itself is included, since
    // the watch hears of a step even when a fault stops it.
    std::vector<Step> steps;
  };
  // The steps that follow the abandoned attempt. For NoProc the whole list becomes CreateUnnamed,
  // Write, Link, Close, Create, Write, Close, Rename, so the bytes are written twice.
  const std::vector<Step> named = {Step::Create, Step::Write, Step::Close, Step::Rename};
  // These errors mean that the unnamed way is not available, not that the write is impossible.
  // EISDIR is among them because O_TMPFILE includes the O_DIRECTORY bit, and a kernel that does
  // not know the flag sees an attempt to open a folder for writing.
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
      // Has to be compared before the second write below, which adds its own steps to the same
      // vector.
      EXPECT_EQ(steps, expected);
      EXPECT_EQ(Content(path), "named");
      // The named way still leaves nothing when it fails.
      fs::testing::Fault rename(Step::Rename, EACCES);
      // Both faults are in force: the first pushes the write onto the named way and the second
      // stops it at its last step, when the temporary file already exists and must be removed.
      EXPECT_EQ(Write(PathOf("never.bmp"), "x"), EACCES);
    }
    EXPECT_FALSE(stdfs::exists(PathOf("never.bmp")));
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"NoProc.bmp", "NoUnnamedFiles.bmp", "OldKernel.bmp"}));
}

TEST_F(SafeWriteTest, NameMadeByAnotherProgramMeanwhileIsReplacedAsAnExistingFile) {
  const std::string path = PathOf("raced.ico");
  std::vector<Step> steps;
  // The callback runs before the step takes effect, so a file made here is already in place when
  // the link is attempted. The second pass reports Link as well, and the exists() test keeps the
  // other program's file from being written again then.
  fs::testing::Watch watch([&](Step step, const std::string&) {
    steps.push_back(step);
    if (step == Step::Link && !stdfs::exists(path)) {
      Put(path, "theirs");
      ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    }
  });
  EXPECT_EQ(Write(path, "ours"), 0);
  EXPECT_EQ(Content(path), "ours");
  // 0600 comes from the other program's file, which shows that the second pass reads the
  // permissions of the file it replaces instead of applying the umask.
  EXPECT_EQ(Permissions(path), 0600u);
  EXPECT_EQ(Names(), std::vector<std::string>{"raced.ico"});
  // The first four steps are the attempt at a new name, which ends when the name turns out to be
  // taken. The other six are the replacement, with the flush before the rename.
  EXPECT_EQ(steps, (std::vector<Step>{Step::CreateUnnamed, Step::Write, Step::Link, Step::Close, Step::CreateUnnamed,
                                      Step::Write, Step::Fsync, Step::Link, Step::Close, Step::Rename}));
}

TEST_F(SafeWriteTest, ExistingFileIsFlushedReplacedWholeAndKeepsItsPermissions) {
  const std::string path = PathOf("old.ico");
  Put(path, "older and much longer content");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  std::vector<Step> steps;
  // Stays empty if the rename is never reported, so the comparison after the write also fails when
  // the callback did not run.
  std::optional<int> reader_err;
  fs::testing::Watch watch([&](Step step, const std::string& temporary) {
    steps.push_back(step);
    if (step == Step::Rename) {
      // The replacement is named only for the rename, hidden, in the target's folder.
      EXPECT_EQ(stdfs::path(temporary).parent_path(), dir_);
      // rfind with position 0 can match only at the very start, so a result of 0 means that the
      // name has this prefix.
      EXPECT_EQ(stdfs::path(temporary).filename().string().rfind(".icotarvix-", 0), 0u) << temporary;
      // A reader meets the writer's lock while the file is replaced.
      int err = 0;
      // The path still names the old file at this moment. The lock conflicts even within one
      // process, because flock ties it to the open file and not to the process.
      EXPECT_EQ(fs::File::OpenShared(path, err), nullptr);
      reader_err = err;
    }
  });
  EXPECT_EQ(Write(path, "new"), 0);
  EXPECT_EQ(Content(path), "new");
  EXPECT_EQ(Permissions(path), 0640u);
  EXPECT_EQ(Names(), std::vector<std::string>{"old.ico"});
  EXPECT_EQ(steps, (std::vector<Step>{Step::CreateUnnamed, Step::Write, Step::Link, Step::Close, Step::CreateUnnamed,
                                      Step::Write, Step::Fsync, Step::Link, Step::Close, Step::Rename}));
  EXPECT_EQ(reader_err, EWOULDBLOCK);

  // Where unnamed files cannot be had, the replacement is a named temporary file from the start.
  for (const auto& [step, err] : {std::pair{Step::CreateUnnamed, EOPNOTSUPP}, std::pair{Step::Link, ENOENT}}) {
    SCOPED_TRACE(static_cast<int>(step));
    fs::testing::Fault fault(step, err);
    // The watch from above is still active, so old steps are cleared first. Its checks at Rename
    // run again here and hold the named temporary file to the same folder and prefix.
    steps.clear();
    EXPECT_EQ(Write(path, "named"), 0);
    EXPECT_EQ(Content(path), "named");
    EXPECT_EQ(Permissions(path), 0640u);
    EXPECT_EQ(Names(), std::vector<std::string>{"old.ico"});
    EXPECT_EQ(steps.back(), Step::Rename);
    // One Create in the whole write shows that the two passes do not each make a named temporary
    // file.
    EXPECT_EQ(std::count(steps.begin(), steps.end(), Step::Create), 1);
  }
}

// A replacement killed part way, before its rename, leaves the old file and nothing else.
TEST_F(SafeWriteTest, KilledReplacementLeavesNoTemporaryFile) {
  const std::string path = PathOf("old.bmp");
  // Each of these steps is reported before it takes effect, so even at Link the replacement has no
  // name yet and the kernel frees it when the process dies.
  for (const Step kill_at : {Step::Write, Step::Fsync, Step::Link}) {
    SCOPED_TRACE(static_cast<int>(kill_at));
    Put(path, "the user's old bytes");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The name is tried as a new one first; the replacement begins with its second creation.
      int creations = 0;
      // For Write the count matters: the first pass also writes, with creations at 1, and is let
      // through. The signal falls on the Write after the second creation.
      fs::testing::Watch watch([&](Step step, const std::string&) {
        if (step == Step::Create || step == Step::CreateUnnamed) ++creations;
        // SIGKILL cannot be caught, so no destructor or cleanup code runs in the child. What the
        // folder holds afterwards is due to the order of the steps alone.
        if (step == kill_at && creations == 2) ::raise(SIGKILL);
      });
      Write(path, std::string(4096, 'n'));
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child that got through the write without meeting the step would exit normally, and the
    // round would prove nothing, so death by this very signal is required.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(Names(), std::vector<std::string>{"old.bmp"});
    EXPECT_EQ(Content(path), "the user's old bytes");
  }
}

// One failing step with the outcome it must have. With `existing` set, the target holds older
// bytes before the write, so the replacing pass can be reached.
struct FaultCase {
  const char* name;
  Step step;
  int err;
  bool existing;
  int expected;  // what the write returns
};

// GoogleTest finds this by argument lookup when it prints a parameter. Otherwise it would dump the
// raw bytes of the struct, pointer included.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class SafeWriteFaultTest : public SafeWriteTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(SafeWriteFaultTest, FailureLeavesTheFolderAsItWas) {
  const FaultCase& c = GetParam();
  const std::string path = PathOf("target.bmp");
  if (c.existing) Put(path, "the user's old bytes");
  const std::vector<std::string> before = Names();
  fs::testing::Fault fault(c.step, c.err, 10);
  EXPECT_EQ(Write(path, std::string(100, 'n')), c.expected);
  // An expected 0 means that the write never reaches the faulted step: a new name is not flushed,
  // and the named Create is not needed while unnamed files work. Such a write has to succeed in
  // full.
  if (c.expected != 0) {
    EXPECT_EQ(Names(), before);
    if (c.existing) {
      EXPECT_EQ(Content(path), "the user's old bytes");
    }
  } else {
    EXPECT_EQ(Content(path), std::string(100, 'n'));
  }
}

// The errno decides as much as the step. ENOSPC or EMLINK from Link and EACCES from CreateUnnamed
// are returned to the caller, while ENOENT and EOPNOTSUPP at those steps lead to the named way.
// The case names become test names, so they must be unique and hold only letters, digits or
// underscores.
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
                      FaultCase{"LinkFailsOverExisting", Step::Link, EMLINK, true, EMLINK},
                      FaultCase{"CreateRefused", Step::CreateUnnamed, EACCES, true, EACCES},
                      FaultCase{"NamedCreateRefused", Step::Create, EACCES, false, 0},
                      FaultCase{"CreateRefusedOnNewName", Step::CreateUnnamed, EACCES, false, EACCES}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SafeWriteTest, TargetLockedByAnotherProgramIsRefusedAndKept) {
  const std::string path = PathOf("held.ico");
  Put(path, "kept");
  // A shared lock is enough to refuse the write, because the writer needs the file for itself. The
  // call must return at once, since waiting for a lock held by this same thread would never end.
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
  // Closing the other descriptor released its lock. That the same write now succeeds shows that
  // the lock was the reason for the refusals.
  EXPECT_EQ(Write(path, "new"), 0);
  EXPECT_EQ(Content(path), "new");
}

TEST_F(SafeWriteTest, LinkAtTheTargetReplacesTheFileItNames) {
  stdfs::create_directory(dir_ / "real");
  Put(PathOf("real/icon.ico"), "old");
  // An unusual mode on purpose: a file made afresh would hardly get 0604 from the umask, so
  // finding it later shows that it was carried over.
  ASSERT_EQ(::chmod(PathOf("real/icon.ico").c_str(), 0604), 0);
  stdfs::create_symlink("real/icon.ico", dir_ / "link.ico");
  stdfs::create_symlink("link.ico", dir_ / "link2.ico");  // a chain of relative links
  // The path goes from link2.ico to link.ico to real/icon.ico. Relative link texts count from the
  // folder of the link and not from the working directory of the process.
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

  // A link that names itself has no end, so the resolving has to stop with an error instead of
  // going round.
  stdfs::create_symlink("loop.ico", dir_ / "loop.ico");
  EXPECT_EQ(Write(PathOf("loop.ico"), "x"), ELOOP);
}

// Makes a symbolic link as another user would: in a child process that has become `uid`.
bool PlantLink(const std::string& text, const std::string& at, uid_t uid) {
  // A child does this because root cannot come back after setuid, and the test itself must stay
  // root for the chown calls and later rows.
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    // The group is changed first, since after setuid the process no longer has the right to do it.
    if (::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(2);
    ::_exit(::symlink(text.c_str(), at.c_str()) == 0 ? 0 : 1);
  }
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The kernel's fs.protected_symlinks rule, applied by the writer itself (root included, as the
// kernel's own check never sees the links the writer resolves).
TEST_F(SafeWriteTest, LinkPlantedByAnotherUserInASharedFolderIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "planting another user's link needs root";
  constexpr uid_t kOther = 65534;
  ASSERT_EQ(::chmod(dir_.c_str(), 0711), 0);  // the other user passes through to the folders
  // A link is refused when its folder is both sticky and writable by everyone and the link belongs
  // neither to the writer nor to the folder's owner. In the first row 01777 has both bits and
  // 65534 is neither owner, so it is refused. In the last row 01755 lacks the write bit for
  // others, so the owners do not matter.
  struct Case {
    const char* folder;
    mode_t mode;
    uid_t folder_owner;
    uid_t link_owner;
    bool followed;
  };
  const uid_t self = ::geteuid();
  const Case cases[] = {
      {"tmp", 01777, self, kOther, false},          // another user's link in /tmp
      {"tmp-own", 01777, self, self, true},         // the user's own
      {"tmp-of-other", 01777, kOther, kOther, true},  // the folder's owner's
      {"open", 0777, self, kOther, true},           // not sticky: the kernel follows
      {"sticky", 01755, self, kOther, true},        // not writable by everyone: the kernel follows
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const stdfs::path folder = dir_ / c.folder;
    stdfs::create_directory(folder);
    // Open to everyone while the links are planted, whatever the row asks for, since uid 65534
    // could not create anything under 01755. The chmod is needed because the umask trims the mode
    // given by create_directory. Owner and mode of the row are set afterwards.
    ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
    const std::string victim = PathOf(std::string(c.folder) + "-victim");
    const std::string absent = PathOf(std::string(c.folder) + "-autostart");
    Put(victim, "mine");
    const std::string link = (folder / "out.png").string();
    const std::string dangling = (folder / "new.png").string();
    ASSERT_TRUE(c.link_owner == self ? ::symlink(victim.c_str(), link.c_str()) == 0 &&
                                           ::symlink(absent.c_str(), dangling.c_str()) == 0
                                     : PlantLink(victim, link, c.link_owner) && PlantLink(absent, dangling, c.link_owner));
    ASSERT_EQ(::chown(folder.c_str(), c.folder_owner, c.folder_owner), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);

    const int expected = c.followed ? 0 : fs::kLinkOfAnotherUser;
    EXPECT_EQ(Write(link, "written"), expected);
    // A refused dangling link must not bring its target into being either, which the check on
    // `absent` confirms.
    EXPECT_EQ(Write(dangling, "written"), expected);
    EXPECT_EQ(Content(victim), c.followed ? "written" : "mine");
    EXPECT_EQ(stdfs::exists(absent), c.followed);
    EXPECT_TRUE(stdfs::is_symlink(link));
    // The two planted links and nothing else: the temporary file belongs beside the link's target
    // and not in this folder.
    EXPECT_EQ(std::distance(stdfs::directory_iterator(folder), {}), 2);
  }
  // A chain that passes through a planted link stops there too.
  stdfs::create_symlink(dir_ / "tmp/out.png", dir_ / "mine.png");
  // The first link is the user's own and lies in a folder that is not sticky, so it is followed.
  // The next one, tmp/out.png, is refused, which shows that each link on the way is judged by its
  // own folder and owner.
  EXPECT_EQ(Write(PathOf("mine.png"), "written"), fs::kLinkOfAnotherUser);
  EXPECT_EQ(Content(PathOf("tmp-victim")), "mine");
}

TEST_F(SafeWriteTest, WhatIsNotAFileIsRefusedUntouched) {
  stdfs::create_directory(dir_ / "folder");
  // Opening a fifo for writing can block until a reader comes, so the writer has to recognise it
  // without waiting, or this test would hang.
  ASSERT_EQ(::mkfifo(PathOf("fifo").c_str(), 0600), 0);
  // Making a device node takes privileges that an ordinary user lacks, so its row is added only if
  // this worked.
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

TEST_F(SafeWriteTest, NewFileIsWrittenOnlyWhereNothingHasTheName) {
  stdfs::create_directory(dir_ / "folder");
  Put(PathOf("file.bmp"), "the user's");
  stdfs::create_symlink("file.bmp", dir_ / "link.bmp");
  stdfs::create_symlink("missing.bmp", dir_ / "dangling.bmp");
  ASSERT_EQ(::mkfifo(PathOf("fifo").c_str(), 0600), 0);
  const auto write_new = [](const std::string& path, const std::string& content) {
    return fs::WriteNewFileSafely(path, {reinterpret_cast<const std::uint8_t*>(content.data()), content.size()});
  };
  // Every kind of entry counts as taken, dangling links included. WriteFileSafely would follow
  // that link and create missing.bmp, but here the link itself is what holds the name.
  for (const char* name : {"folder", "file.bmp", "link.bmp", "dangling.bmp", "fifo"}) {
    SCOPED_TRACE(name);
    const std::vector<std::string> before = Names();
    EXPECT_EQ(write_new(PathOf(name), "new"), EEXIST);
    EXPECT_EQ(Names(), before);
  }
  EXPECT_EQ(Content(PathOf("file.bmp")), "the user's");
  EXPECT_FALSE(stdfs::exists(dir_ / "missing.bmp"));

  std::vector<Step> steps;
  {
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
    // A plain rename would silently replace the user's file, so the taken name is tried on the
    // named way too, with the fault in force.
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
  // The same race as with WriteFileSafely, but here the taken name ends the write: there is no
  // second pass, and the other program's bytes stay.
  fs::testing::Watch raced([&](Step step, const std::string&) {
    if (step == Step::Link) Put(PathOf("raced.bmp"), "theirs");
  });
  EXPECT_EQ(write_new(PathOf("raced.bmp"), "ours"), EEXIST);
  EXPECT_EQ(Content(PathOf("raced.bmp")), "theirs");
  EXPECT_EQ(Names(), (std::vector<std::string>{"dangling.bmp", "fifo", "file.bmp", "folder", "link.bmp",
                                               "new.bmp", "no-proc.bmp", "no-unnamed.bmp", "raced.bmp"}));
}

// Runs `check` as an ordinary user: root may write anywhere, so a root test drops to nobody in a
// child process. Returns false when that is impossible.
template <typename Check>
bool AsOrdinaryUser(const stdfs::path& dir, Check check) {
  // Without root the check runs in this process, and its failures are recorded directly.
  if (::geteuid() != 0) {
    check();
    return true;
  }
  constexpr uid_t kNobody = 65534;
  if (::chmod(dir.c_str(), 0755) != 0) return false;
  // The files are handed to the other user so that the permission bits alone cause a refusal, not
  // a foreign owner. lchown changes a link itself and leaves its target alone.
  for (const auto& entry : stdfs::recursive_directory_iterator(dir)) {
    if (::lchown(entry.path().c_str(), kNobody, kNobody) != 0) return false;
  }
  if (::lchown(dir.c_str(), kNobody, kNobody) != 0) return false;
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
    // Failures noted in the child stay in its copy of the memory, so the exit status has to carry
    // them to the parent. Leaving through _exit also keeps the child from running TearDown and
    // deleting the folder under the parent.
    check();
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the check as another user failed";
  return true;
}

TEST_F(SafeWriteTest, ReadOnlyFolderAndReadOnlyFileAreRefusedUntouched) {
  stdfs::create_directory(dir_ / "locked");
  Put(PathOf("locked/old.ico"), "old");
  Put(PathOf("readonly.ico"), "mine");
  ASSERT_EQ(::chmod(PathOf("readonly.ico").c_str(), 0444), 0);
  // Comes after old.ico is in place, because nothing can be created in the folder under 0555.
  ASSERT_EQ(::chmod(PathOf("locked").c_str(), 0555), 0);
  const bool ran = AsOrdinaryUser(dir_, [&] {
    EXPECT_EQ(Write(PathOf("locked/old.ico"), "new"), EACCES);
    EXPECT_EQ(Write(PathOf("locked/new.ico"), "new"), EACCES);
    EXPECT_EQ(Content(PathOf("locked/old.ico")), "old");
    EXPECT_FALSE(stdfs::exists(dir_ / "locked/new.ico"));
    EXPECT_EQ(std::distance(stdfs::directory_iterator(dir_ / "locked"), {}), 1);
    // The folder itself is writable here, and a rename needs rights on the folder only, so it
    // would succeed. The refusal therefore has to come from the writer looking at the permissions
    // of the file.
    EXPECT_EQ(Write(PathOf("readonly.ico"), "new"), EACCES);
    EXPECT_EQ(Content(PathOf("readonly.ico")), "mine");
  });
  if (!ran) GTEST_SKIP() << "cannot act as an ordinary user here";
}

}  // namespace
