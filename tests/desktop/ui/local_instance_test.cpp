// The single running instance over a local socket. Every test names a socket in a folder of its
// own, so that parallel runs of these tests never meet.
#include "desktop/ui/local_instance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <thread>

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
  // A full path, so the socket is a file inside the test's folder and the tests below can create
  // it or look at it by this name.
  QString Name() const { return folder.filePath(QStringLiteral("instance")); }
  QTemporaryDir folder;
};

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
  // An ordinary file occupies the name with nobody listening behind it, so a connection attempt
  // fails just as it would on a stale socket.
  QFile leftover(Name());
  ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
  leftover.close();
  ui::LocalInstance instance(Name());
  EXPECT_TRUE(instance.Claim({}));
  EXPECT_TRUE(instance.Listening());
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
  // Environment variables belong to the whole process, so both are saved here and put back at the
  // end for the tests that follow.
  const QByteArray saved_display = qgetenv("DISPLAY");
  const QByteArray saved_runtime = qgetenv("XDG_RUNTIME_DIR");
  QTemporaryDir runtime;
  ASSERT_TRUE(runtime.isValid());
  qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
  const QString user = QString::number(::getuid());
  // The screen number is cut off, so :0 and :0.0 give the same name. Colons and slashes become
  // underscores while dots stay: host/../x:2 turns into host_.._x_2, a single file name that
  // cannot lead out of the folder.
  const struct {
    const char* display;
    QString expected;
  } cases[] = {
      {":0", runtime.filePath(QStringLiteral("icotarvix-%1-_0").arg(user))},
      {":0.0", runtime.filePath(QStringLiteral("icotarvix-%1-_0").arg(user))},
      {":1", runtime.filePath(QStringLiteral("icotarvix-%1-_1").arg(user))},
      {"host/../x:2", runtime.filePath(QStringLiteral("icotarvix-%1-host_.._x_2").arg(user))},
  };
  for (const auto& c : cases) {
    qputenv("DISPLAY", c.display);
    EXPECT_EQ(ui::DefaultInstanceName(), c.expected) << c.display;
  }
  // No private runtime folder: the temporary folder, still with the user's id.
  qunsetenv("XDG_RUNTIME_DIR");
  qputenv("DISPLAY", ":3");
  EXPECT_EQ(ui::DefaultInstanceName(), QDir(QDir::tempPath()).filePath(QStringLiteral("icotarvix-%1-_3").arg(user)));
  qputenv("DISPLAY", saved_display);
  // qgetenv gives an empty array for an unset variable, so an empty value is restored by unsetting
  // it.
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
