// The single running instance over a local socket. Every test names a socket in a folder of its
// own, so that parallel runs of these tests never meet.
#include "desktop/ui/local_instance.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Claims `name` on a thread of its own, as a second start would, while this thread's event loop
// lets the first instance answer.
bool ClaimFromAnotherStart(const QString& name, const QStringList& files) {
  // Atomic because this thread polls it while the other one sets it. `running_on` can stay a plain
  // bool, as it is read only after the join.
  std::atomic<bool> done = false;
  bool running_on = true;
  std::thread start([&] {
    // Created, used and destroyed on the new thread, so its socket work does not depend on the
    // event loop of the thread that runs the first instance.
    ui::LocalInstance second(name);
    running_on = second.Claim(files);
    done = true;
  });
  // Waits at most about 5 seconds (500 times 10 ms). qWait processes events here, which is what
  // lets the first instance answer; a plain sleep or an immediate join would leave the second
  // start without a reply.
  for (int i = 0; i < 500 && !done; ++i) QTest::qWait(10);  // a guard against hanging
  start.join();
  return running_on;
}

class LocalInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder.isValid()); }
  QString Name() const { return folder.filePath(QStringLiteral("instance")); }
  std::string Path() const { return QFile::encodeName(Name()).toStdString(); }
  QTemporaryDir folder;
};

sockaddr_un AddressOf(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), std::min(path.size(), sizeof address.sun_path - 1));
  return address;
}

// A socket bound at `path`, listening or not: what another program would leave there.
int BoundSocket(const std::string& path, bool listening) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un address = AddressOf(path);
  if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return -1;
  if (listening && ::listen(fd, 8) != 0) return -1;
  return fd;
}

// A raw connection to `path`, or -1.
int Connection(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un address = AddressOf(path);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

QByteArray HandOverBytes(const QStringList& files) {
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  out.setVersion(QDataStream::Qt_6_0);
  out << quint32{0x49435458} << files;
  return bytes;
}

// The sockets this process has open, both ends of its connections counted.
std::size_t OpenSockets() {
  std::size_t sockets = 0;
  for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
    if (fd.symLinkTarget().contains(QLatin1String("socket:"))) ++sockets;
  }
  return sockets;
}

ino_t InodeOf(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST_F(LocalInstanceTest, TheFirstStartRunsAndALaterOneHandsOverItsFilesAndEnds) {
  ui::LocalInstance first(Name());
  std::vector<QStringList> arrived;
  // Set before Claim, so the callback is in place by the time another start can connect.
  first.SetOnArrival([&](const QStringList& files) { arrived.push_back(files); });
  ASSERT_TRUE(first.Claim({QStringLiteral("/a/own.exe")}));
  EXPECT_TRUE(first.Listening());
  // The line break and the non-ASCII name check that paths cross the socket unchanged, which a
  // format with one path per line could not manage.
  const QStringList files = {QStringLiteral("/home/alice/图标/a.ico"), QStringLiteral("/tmp/line\nbreak.bmp")};
  EXPECT_FALSE(ClaimFromAnotherStart(Name(), files));
  EXPECT_FALSE(ClaimFromAnotherStart(Name(), {}));
  // The second start may have its answer before the callback has run here, so events are processed
  // for up to about a second more.
  for (int i = 0; i < 100 && arrived.size() < 2; ++i) QTest::qWait(10);
  // Exactly two: the first instance's own file, passed to its Claim, does not come back through
  // the callback.
  ASSERT_EQ(arrived.size(), 2u);
  EXPECT_EQ(arrived[0], files);
  EXPECT_TRUE(arrived[1].isEmpty()) << "a start without files still brings the window back";
}

TEST_F(LocalInstanceTest, ASocketLeftByAnInstanceThatEndedIsTakenOver) {
  ::close(BoundSocket(Path(), false));  // bound, never removed, nobody listening
  ASSERT_TRUE(QFileInfo::exists(Name()));
  ui::LocalInstance instance(Name());
  EXPECT_TRUE(instance.Claim({}));
  EXPECT_TRUE(instance.Listening());
}

// The instance answers on a thread of its own: a start is answered while the window's thread is
// busy and does not come back to its event loop (here: it waits for that very start to end).
TEST_F(LocalInstanceTest, AStartIsAnsweredWhileTheWindowIsBusy) {
  ui::LocalInstance first(Name());
  std::vector<QStringList> arrived;
  first.SetOnArrival([&](const QStringList& files) { arrived.push_back(files); });
  ASSERT_TRUE(first.Claim({}));
  bool running_on = true;
  std::thread start([&] {
    ui::LocalInstance second(Name());
    running_on = second.Claim({QStringLiteral("/a/b.ico")});
  });
  start.join();
  EXPECT_FALSE(running_on) << "a second instance started";
  EXPECT_TRUE(arrived.empty()) << "the files wait for the window's loop";
  for (int i = 0; i < 100 && arrived.empty(); ++i) QTest::qWait(10);
  ASSERT_EQ(arrived.size(), 1u);
  EXPECT_EQ(arrived[0], QStringList{QStringLiteral("/a/b.ico")});
}

TEST_F(LocalInstanceTest, WhatTheProgramDidNotMakeIsNeverRemoved) {
  // Something at the name that is no socket: this start runs on its own and leaves it.
  {
    QFile other(Name());
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("theirs");
  }
  {
    ui::LocalInstance instance(Name());
    EXPECT_TRUE(instance.Claim({}));
    EXPECT_FALSE(instance.Listening());
  }
  EXPECT_EQ(QFileInfo(Name()).size(), 6);
  ASSERT_TRUE(QFile::remove(Name()));

  // A socket put at the name while the instance runs is another's: the instance's end keeps it.
  {
    ui::LocalInstance instance(Name());
    ASSERT_TRUE(instance.Claim({}));
    ASSERT_EQ(::unlink(Path().c_str()), 0);
    const int theirs = BoundSocket(Path(), true);
    ASSERT_GE(theirs, 0);
    ::close(theirs);
  }
  EXPECT_TRUE(QFileInfo::exists(Name()));
}

TEST_F(LocalInstanceTest, OnlyAFolderOfTheUsersOwnIsUsed) {
  // A folder others may enter, or a link to one: nothing is made there and nothing spoken to.
  const QString open_folder = folder.filePath(QStringLiteral("open"));
  ASSERT_TRUE(QDir().mkdir(open_folder));
  ASSERT_EQ(::chmod(QFile::encodeName(open_folder).constData(), 0755), 0);
  const QString linked = folder.filePath(QStringLiteral("linked"));
  ASSERT_TRUE(QFile::link(open_folder, linked));
  for (const QString& name : {open_folder + QStringLiteral("/instance"), linked + QStringLiteral("/instance")}) {
    SCOPED_TRACE(name.toStdString());
    ui::LocalInstance instance(name);
    EXPECT_TRUE(instance.Claim({}));
    EXPECT_FALSE(instance.Listening());
    EXPECT_TRUE(QDir(open_folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
  }
  // A missing one is made for the user alone.
  const QString made = folder.filePath(QStringLiteral("made"));
  ui::LocalInstance instance(made + QStringLiteral("/instance"));
  ASSERT_TRUE(instance.Claim({}));
  EXPECT_TRUE(instance.Listening());
  struct stat info {};
  ASSERT_EQ(::lstat(QFile::encodeName(made).constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);
}

// Idle connections of the same user are capped and dropped; a start still gets through.
TEST_F(LocalInstanceTest, IdleConnectionsAreDroppedAndNeverShutOutAStart) {
  ui::LocalInstance first(Name());
  int arrivals = 0;
  first.SetOnArrival([&](const QStringList&) { ++arrivals; });
  ASSERT_TRUE(first.Claim({}));
  const ino_t socket = InodeOf(Path());
  std::vector<int> idle;
  for (int i = 0; i < 200; ++i) {
    const int fd = Connection(Path());
    ASSERT_GE(fd, 0);
    idle.push_back(fd);
  }
  EXPECT_FALSE(ClaimFromAnotherStart(Name(), {QStringLiteral("/x.ico")}));
  // The start came after every idle connection, so the instance has met them all, each less
  // than the second it may idle: it holds only a few of them, not the flood.
  const std::size_t sockets = OpenSockets();
  EXPECT_GE(sockets, idle.size()) << "the test's own ends";
  EXPECT_LE(sockets, idle.size() + ui::LocalInstance::kMaxConnections + 2);
  EXPECT_LT(sockets, idle.size() + idle.size() / 4);
  for (int i = 0; i < 100 && arrivals == 0; ++i) QTest::qWait(10);
  EXPECT_EQ(arrivals, 1);
  // Each idle connection is closed by the instance (a guard of 5 s against hanging).
  int closed = 0;
  for (const int fd : idle) {
    pollfd wait{fd, POLLIN, 0};
    char byte = 0;
    if (::poll(&wait, 1, 5000) == 1 && ::recv(fd, &byte, 1, 0) == 0) ++closed;
    ::close(fd);
  }
  EXPECT_EQ(closed, 200);
  EXPECT_EQ(InodeOf(Path()), socket) << "the socket file is still the instance's";
  EXPECT_FALSE(ClaimFromAnotherStart(Name(), {})) << "and still answers";
}

// Runs `body` in a child process as another user (nobody); its exit status, or -1.
template <typename Body>
int AsAnotherUser(Body body) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Both ends ask who the other is (SO_PEERCRED): another user's socket is never handed a path,
// and another user's hand-over is never taken, even where the folder would let them meet.
TEST_F(LocalInstanceTest, TheHandOverSpeaksOnlyToTheSameUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user needs root";
  // A socket at the name made by the same uid but listened on by another user's process.
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const int bound = BoundSocket(Path(), false);
  ASSERT_GE(bound, 0);
  const pid_t listener = ::fork();
  ASSERT_GE(listener, 0);
  if (listener == 0) {
    ::close(report[0]);
    if (::setgid(65534) != 0 || ::setuid(65534) != 0 || ::listen(bound, 8) != 0) ::_exit(1);
    ::write(report[1], "L", 1);
    const int talk = ::accept(bound, nullptr, nullptr);
    char bytes[256];
    const ssize_t got = ::recv(talk, bytes, sizeof bytes, 0);
    ::send(talk, "1", 1, MSG_NOSIGNAL);  // says it took whatever came
    ::write(report[1], got > 0 ? "G" : "-", 1);
    ::_exit(0);
  }
  ::close(report[1]);
  char state = 0;
  ASSERT_EQ(::read(report[0], &state, 1), 1);
  ASSERT_EQ(state, 'L');
  {
    ui::LocalInstance start(Name());
    EXPECT_TRUE(start.Claim({QStringLiteral("/home/me/secret.ico")})) << "handed over to another user";
    EXPECT_FALSE(start.Listening());
  }
  EXPECT_TRUE(QFileInfo::exists(Name()));
  ::kill(listener, SIGKILL);
  ::waitpid(listener, nullptr, 0);
  state = 0;
  ::read(report[0], &state, 1);  // nothing when it was still waiting
  EXPECT_NE(state, 'G') << "another user's process got bytes";
  ::close(report[0]);
  ::close(bound);
  ASSERT_EQ(::unlink(Path().c_str()), 0);

  // The instance's own end: another user who can reach the socket is dropped unanswered.
  ui::LocalInstance first(Name());
  int arrivals = 0;
  first.SetOnArrival([&](const QStringList&) { ++arrivals; });
  ASSERT_TRUE(first.Claim({}));
  ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0711), 0);
  ASSERT_EQ(::chmod(Path().c_str(), 0777), 0);
  const std::string path = Path();
  std::atomic<int> answered = -1;
  std::thread stranger([&] {
    answered = AsAnotherUser([&] {
      const int fd = Connection(path);
      if (fd < 0) return 2;
      const QByteArray bytes = HandOverBytes({QStringLiteral("/tmp/theirs.exe")});
      ::send(fd, bytes.constData(), std::size_t(bytes.size()), MSG_NOSIGNAL);
      pollfd wait{fd, POLLIN, 0};
      char byte = 0;
      return ::poll(&wait, 1, 5000) == 1 && ::recv(fd, &byte, 1, 0) == 1 ? 1 : 0;
    });
  });
  for (int i = 0; i < 600 && answered < 0; ++i) QTest::qWait(10);
  stranger.join();
  EXPECT_EQ(answered, 0) << "1: answered; 2: could not connect";
  QTest::qWait(50);
  EXPECT_EQ(arrivals, 0);
  ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0700), 0);
}

TEST_F(LocalInstanceTest, TheSocketGoesWithTheInstanceAndOnlyItsUserMayConnect) {
  {
    ui::LocalInstance instance(Name());
    ASSERT_TRUE(instance.Claim({}));
    const QFileInfo socket(Name());
    ASSERT_TRUE(socket.exists());
    // Masks out the owner's bits; of the read and write bits for group and others none may be set.
    EXPECT_EQ(socket.permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
              QFile::Permissions());
  }
  // The inner block has destroyed the instance, and its socket file must be gone with it.
  EXPECT_FALSE(QFileInfo::exists(Name()));
  ui::LocalInstance next(Name());
  EXPECT_TRUE(next.Claim({})) << "a start after the end runs";
}

TEST_F(LocalInstanceTest, WhatIsNoHandOverIsDropped) {
  ui::LocalInstance first(Name());
  int arrivals = 0;
  first.SetOnArrival([&](const QStringList&) { ++arrivals; });
  ASSERT_TRUE(first.Claim({}));
  QLocalSocket stranger;
  stranger.connectToServer(Name());
  ASSERT_TRUE(stranger.waitForConnected(1000));
  stranger.write("GET / HTTP/1.0\r\n\r\n");
  stranger.flush();
  // The stranger lives on this same thread, so events must be processed for the first instance to
  // read the bytes and drop the connection; the wait ends after about half a second.
  for (int i = 0; i < 50 && stranger.state() == QLocalSocket::ConnectedState; ++i) QTest::qWait(10);
  EXPECT_NE(stranger.state(), QLocalSocket::ConnectedState);
  EXPECT_EQ(arrivals, 0);
  // A count of paths far beyond what the message can hold: refused, nothing allocated for it.
  QLocalSocket liar;
  liar.connectToServer(Name());
  ASSERT_TRUE(liar.waitForConnected(1000));
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  // Eight bytes in all: the entries that the second number announces are never sent.
  out << quint32{0x49435458} << quint32{0xFFFFFFF0};
  liar.write(bytes);
  liar.flush();
  for (int i = 0; i < 50 && liar.state() == QLocalSocket::ConnectedState; ++i) QTest::qWait(10);
  EXPECT_NE(liar.state(), QLocalSocket::ConnectedState);
  EXPECT_EQ(arrivals, 0);
  EXPECT_FALSE(ClaimFromAnotherStart(Name(), {})) << "still answers real starts";
}

TEST(InstanceNameTest, OnePerUserAndDisplay) {
  const QByteArray saved_display = qgetenv("DISPLAY");
  const QByteArray saved_runtime = qgetenv("XDG_RUNTIME_DIR");
  QTemporaryDir runtime;
  ASSERT_TRUE(runtime.isValid());
  qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
  const QString user = QString::number(::getuid());
  const struct {
    const char* display;
    QString expected;
  } cases[] = {
      {":0", runtime.filePath(QStringLiteral("icotarvix-%1/instance-_0").arg(user))},
      {":0.0", runtime.filePath(QStringLiteral("icotarvix-%1/instance-_0").arg(user))},
      {":1", runtime.filePath(QStringLiteral("icotarvix-%1/instance-_1").arg(user))},
      {"host/../x:2", runtime.filePath(QStringLiteral("icotarvix-%1/instance-host_.._x_2").arg(user))},
  };
  for (const auto& c : cases) {
    qputenv("DISPLAY", c.display);
    EXPECT_EQ(ui::DefaultInstanceName(), c.expected) << c.display;
  }
  // No runtime folder: a folder of the user's own in the temporary folder, made 0700 by the
  // claim, so that nobody else can bind the name.
  qunsetenv("XDG_RUNTIME_DIR");
  const QByteArray saved_tmp = qgetenv("TMPDIR");
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  ASSERT_EQ(::chmod(QFile::encodeName(tmp.path()).constData(), 01777), 0);
  qputenv("TMPDIR", tmp.path().toUtf8());
  qputenv("DISPLAY", ":3");
  const QString name = ui::DefaultInstanceName();
  EXPECT_EQ(name, QDir(tmp.path()).filePath(QStringLiteral("icotarvix-%1/instance-_3").arg(user)));
  {
    ui::LocalInstance instance(name);
    EXPECT_TRUE(instance.Claim({}));
    EXPECT_TRUE(instance.Listening());
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(QFileInfo(name).path()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
  }
  if (saved_tmp.isEmpty()) {
    qunsetenv("TMPDIR");
  } else {
    qputenv("TMPDIR", saved_tmp);
  }
  qputenv("DISPLAY", saved_display);
  if (saved_runtime.isEmpty()) {
    qunsetenv("XDG_RUNTIME_DIR");
  } else {
    qputenv("XDG_RUNTIME_DIR", saved_runtime);
  }
}

TEST(AbsoluteFilesTest, ArgumentsBecomeAbsolutePaths) {
  // Six arguments give four paths. Relative ones are resolved against the given folder, so
  // ../b/c.exe from /home/alice/work is /home/alice/b/c.exe. A local file URL is percent-decoded,
  // while the empty argument and the URL naming a host are dropped.
  const QStringList files = ui::AbsoluteFiles(
      {QStringLiteral("a.ico"), QStringLiteral("../b/c.exe"), QStringLiteral("/x/./y.bmp"), QString(),
       QStringLiteral("file:///home/alice/%E5%9B%BE.ico"), QStringLiteral("file://server/share/z.ico")},
      QStringLiteral("/home/alice/work"));
  EXPECT_EQ(files, (QStringList{QStringLiteral("/home/alice/work/a.ico"), QStringLiteral("/home/alice/b/c.exe"),
                                QStringLiteral("/x/y.bmp"), QString::fromUtf8("/home/alice/图.ico")}));
}

}  // namespace
