#include "desktop/ui/local_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>

namespace ui {
namespace {

using Clock = std::chrono::steady_clock;

constexpr quint32 kMagic = 0x49435458;  // "ICTX"
constexpr char kAcknowledged = '1';
constexpr int kWaitMs = 3000;

// Letters, digits and ".-" stay; the screen number of an X display is left off (":0.0" is ":0").
QString DisplayPart() {
  QString display = qEnvironmentVariable("DISPLAY");
  if (display.isEmpty()) display = qEnvironmentVariable("WAYLAND_DISPLAY");
  if (display.isEmpty()) return QStringLiteral("none");
  const qsizetype colon = display.lastIndexOf(u':');
  const qsizetype dot = display.lastIndexOf(u'.');
  if (colon >= 0 && dot > colon) display.truncate(dot);
  QString out;
  for (const QChar c : display) out += (c.isLetterOrNumber() || c == u'.' || c == u'-') ? c : QChar(u'_');
  return out;
}

QByteArray Encode(const QStringList& files) {
  QByteArray bytes;
  QDataStream stream(&bytes, QIODevice::WriteOnly);
  stream.setVersion(QDataStream::Qt_6_0);
  stream << kMagic << files;
  return bytes;
}

enum class Parsed { More, Bad, Done };

// One hand-over from the bytes of a connection so far.
Parsed Parse(const QByteArray& buffer, QStringList& files) {
  if (buffer.size() > LocalInstance::kMaxMessage) return Parsed::Bad;
  QDataStream stream(buffer);
  stream.setVersion(QDataStream::Qt_6_0);
  quint32 magic = 0;
  quint32 count = 0;
  stream >> magic >> count;
  if (stream.status() == QDataStream::ReadPastEnd) return Parsed::More;
  // Every path takes at least its 4-byte length: a count beyond that is no hand-over (and is
  // never allocated for).
  if (magic != kMagic || count > LocalInstance::kMaxMessage / 4) return Parsed::Bad;
  files.clear();
  for (quint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
    QString file;
    stream >> file;
    files << file;
  }
  if (stream.status() == QDataStream::ReadPastEnd) return Parsed::More;
  return stream.status() == QDataStream::Ok ? Parsed::Done : Parsed::Bad;
}

// Whether the process at the other end of a connected socket is this user's.
bool PeerIsThisUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
         peer.uid == ::getuid();
}

// The folder of the socket, made when missing; true only for a folder (not a link) that is the
// user's and that nobody else may enter.
bool PrivateFolder(const std::string& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat info {};
  return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
         (info.st_mode & 077) == 0;
}

bool Address(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}

// Connects to `path`; -1 with errno set when nobody can be reached there.
int Connect(const std::string& path) {
  sockaddr_un address{};
  if (!Address(path, address)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

// Gives `files` to the instance at the other end and waits for its answer.
bool HandOver(int fd, const QStringList& files) {
  // Only to this user's own instance: paths are not for anyone else to see.
  if (!PeerIsThisUser(fd)) return false;
  const timeval wait{kWaitMs / 1000, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  const QByteArray bytes = Encode(files);
  for (qsizetype done = 0; done < bytes.size();) {
    const ssize_t put = ::send(fd, bytes.data() + done, std::size_t(bytes.size() - done), MSG_NOSIGNAL);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += put;
  }
  char answer = 0;
  ssize_t got;
  do {
    got = ::recv(fd, &answer, 1, 0);
  } while (got < 0 && errno == EINTR);
  return got == 1 && answer == kAcknowledged;
}

}  // namespace

QString DefaultInstanceName() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  const QFileInfo runtime_info(runtime);
  const bool users_own = !runtime.isEmpty() && runtime_info.isDir() && runtime_info.ownerId() == ::getuid();
  const QDir base(users_own ? runtime : QDir::tempPath());
  return base.filePath(QStringLiteral("icotarvix-%1/instance-%2").arg(::getuid()).arg(DisplayPart()));
}

QStringList AbsoluteFiles(const QStringList& arguments, const QString& folder) {
  QStringList files;
  const QDir base(folder);
  for (const QString& argument : arguments) {
    if (argument.isEmpty()) continue;
    QString path = argument;
    if (argument.startsWith(QLatin1String("file:"))) {
      const QUrl url(argument);
      // A file on another machine has no path here.
      const bool other_host = !url.host().isEmpty() && url.host() != QLatin1String("localhost");
      if (!url.isLocalFile() || other_host) continue;
      path = url.toLocalFile();
    }
    files << QDir::cleanPath(base.absoluteFilePath(path));
  }
  return files;
}

LocalInstance::LocalInstance(QString name) : name_(std::move(name)), receiver_(std::make_unique<QObject>()) {}

LocalInstance::~LocalInstance() {
  if (answering_.joinable()) {
    const char stop = 0;
    while (::write(wake_write_.Get(), &stop, 1) < 0 && errno == EINTR) {
    }
    answering_.join();
  }
  if (!Listening()) return;
  listener_.Reset(-1);
  // Another instance may have put its own socket at the name meanwhile: that one stays.
  const QByteArray path = QFile::encodeName(name_);
  struct stat info {};
  if (::lstat(path.constData(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_dev == socket_device_ &&
      info.st_ino == socket_inode_) {
    ::unlink(path.constData());
  }
}

bool LocalInstance::Claim(const QStringList& files) {
  const std::string path = QFile::encodeName(name_).toStdString();
  const std::size_t slash = path.rfind('/');
  // Without a folder of the user's own, nothing there is spoken to, nor made, nor removed.
  if (slash == std::string::npos || !PrivateFolder(slash == 0 ? "/" : path.substr(0, slash))) return true;
  // One start at a time looks at the name and takes it, so two never both find it free, and
  // none takes another's socket, just bound and not yet listening, for one that was left behind.
  const fs::Descriptor lock(::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (lock.Get() < 0) return true;
  // A start holds it for one hand-over at most; one that is stuck there is not waited for.
  for (int waited = 0; ::flock(lock.Get(), LOCK_EX | LOCK_NB) != 0; waited += 10) {
    if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= 2 * kWaitMs) return true;
    ::usleep(10 * 1000);
  }

  if (const fs::Descriptor running(Connect(path)); running.Get() >= 0) {
    // One runs: it has the files now, or it did not take them and this start runs on its own.
    return !HandOver(running.Get(), files);
  }
  if (errno == ECONNREFUSED) {
    // Nobody listens: the socket of an instance that ended without removing it. Anything else
    // at the name was not made here and stays.
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != ::getuid()) return true;
    ::unlink(path.c_str());
  } else if (errno != ENOENT) {
    return true;
  }

  sockaddr_un address{};
  if (!Address(path, address)) return true;
  fs::Descriptor listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (listener.Get() < 0) return true;
  if (::bind(listener.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return true;
  struct stat info {};
  if (::chmod(path.c_str(), 0600) != 0 || ::lstat(path.c_str(), &info) != 0 ||
      ::listen(listener.Get(), SOMAXCONN) != 0) {
    ::unlink(path.c_str());
    return true;
  }
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC) != 0) {
    ::unlink(path.c_str());
    return true;
  }
  wake_read_.Reset(wake[0]);
  wake_write_.Reset(wake[1]);
  socket_device_ = info.st_dev;
  socket_inode_ = info.st_ino;
  listener_ = std::move(listener);
  answering_ = std::thread([this] { Serve(); });
  return true;
}

void LocalInstance::Deliver(const QStringList& files) {
  // The window takes the files when its loop runs again; the start had its answer already.
  QMetaObject::invokeMethod(
      receiver_.get(),
      [this, files] {
        if (on_arrival_) on_arrival_(files);
      },
      Qt::QueuedConnection);
}

void LocalInstance::Serve() {
  struct Connection {
    fs::Descriptor fd;
    QByteArray buffer;
    Clock::time_point last;  // when it last sent something, or came
  };
  std::deque<Connection> connections;
  std::vector<pollfd> polled;
  for (;;) {
    const Clock::time_point now = Clock::now();
    int timeout = -1;
    for (const Connection& c : connections) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          c.last + std::chrono::milliseconds(kIdleMs) - now);
      // A millisecond more than left, so that the wait never ends just short of it.
      const int wait = std::max(0, int(left.count()) + 1);
      timeout = timeout < 0 ? wait : std::min(timeout, wait);
    }
    polled.assign({{wake_read_.Get(), POLLIN, 0}, {listener_.Get(), POLLIN, 0}});
    for (const Connection& c : connections) polled.push_back({c.fd.Get(), POLLIN, 0});
    if (::poll(polled.data(), polled.size(), timeout) < 0 && errno != EINTR) return;
    if (polled[0].revents != 0) return;

    // What came on the connections first: those accepted below are new to the poll.
    const Clock::time_point after = Clock::now();
    for (std::size_t i = 0; i < connections.size();) {
      Connection& c = connections[i];
      bool drop = false;
      if (polled[i + 2].revents != 0) {
        char chunk[65536];
        const ssize_t got = ::recv(c.fd.Get(), chunk, sizeof chunk, MSG_DONTWAIT);
        if (got > 0) {
          c.buffer.append(chunk, got);
          c.last = after;
          QStringList files;
          const Parsed parsed = Parse(c.buffer, files);
          if (parsed == Parsed::Done) {
            ::send(c.fd.Get(), &kAcknowledged, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            Deliver(files);
          }
          drop = parsed != Parsed::More;
        } else {
          drop = got == 0 || (errno != EAGAIN && errno != EINTR);
        }
      }
      if (after - c.last >= std::chrono::milliseconds(kIdleMs)) drop = true;
      if (drop) {
        connections.erase(connections.begin() + std::ptrdiff_t(i));
        polled.erase(polled.begin() + std::ptrdiff_t(i + 2));
      } else {
        ++i;
      }
    }
    if (polled[1].revents != 0) {
      // Half the connections at most come in at a time, so each is read at least once before
      // newer ones can push it out: a start among a flood of idle connections gets through.
      for (std::size_t taken = 0; taken < kMaxConnections / 2; ++taken) {
        fs::Descriptor fd(::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (fd.Get() < 0) break;
        // Another user's process is never listened to (the folder keeps them out; this holds
        // should it not).
        if (!PeerIsThisUser(fd.Get())) continue;
        if (connections.size() == kMaxConnections) connections.pop_front();
        connections.push_back({std::move(fd), {}, after});
      }
    }
  }
}

}  // namespace ui
