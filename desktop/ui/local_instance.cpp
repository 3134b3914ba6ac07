#include "desktop/ui/local_instance.h"

#include <unistd.h>

#include <QByteArray>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QPointer>
#include <QUrl>

namespace ui {
namespace {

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

// Reads one hand-over from a connection, however its bytes arrive; refuses what is not one.
class Arrival final : public QObject {
 public:
  Arrival(QLocalSocket* socket, std::function<void(const QStringList&)> deliver)
      : QObject(socket), socket_(socket), deliver_(std::move(deliver)) {
    connect(socket, &QLocalSocket::readyRead, this, [this] { Read(); });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    Read();
  }

 private:
  void Read() {
    if (done_) return;
    buffer_ += socket_->readAll();
    if (buffer_.size() > LocalInstance::kMaxMessage) {
      Drop();
      return;
    }
    QDataStream stream(buffer_);
    stream.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint32 count = 0;
    stream >> magic >> count;
    if (stream.status() == QDataStream::ReadPastEnd) return;  // more to come
    // Every path takes at least its 4-byte length: a count beyond that is no hand-over (and is
    // never allocated for).
    if (magic != kMagic || count > LocalInstance::kMaxMessage / 4) {
      Drop();
      return;
    }
    QStringList files;
    for (quint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
      QString file;
      stream >> file;
      files << file;
    }
    if (stream.status() == QDataStream::ReadPastEnd) return;
    if (stream.status() != QDataStream::Ok) {
      Drop();
      return;
    }
    done_ = true;
    socket_->write(&kAcknowledged, 1);
    socket_->flush();
    socket_->disconnectFromServer();
    if (deliver_) deliver_(files);
  }
  void Drop() {
    done_ = true;
    socket_->abort();
    socket_->deleteLater();
  }

  QLocalSocket* socket_;
  std::function<void(const QStringList&)> deliver_;
  QByteArray buffer_;
  bool done_ = false;
};

}  // namespace

QString DefaultInstanceName() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  const QFileInfo runtime_info(runtime);
  const bool private_folder = !runtime.isEmpty() && runtime_info.isDir() && runtime_info.ownerId() == ::getuid();
  const QString folder = private_folder ? runtime : QDir::tempPath();
  return QDir(folder).filePath(QStringLiteral("icotarvix-%1-%2").arg(::getuid()).arg(DisplayPart()));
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

LocalInstance::LocalInstance(QString name) : name_(std::move(name)) {}

LocalInstance::~LocalInstance() {
  if (server_) server_->close();  // removes the socket file
}

bool LocalInstance::Claim(const QStringList& files) {
  const QFileInfo existing(name_);
  if (existing.exists()) {
    // A socket of another user is never spoken to, nor removed: this start runs on its own.
    if (existing.ownerId() != ::getuid()) return true;
    if (HandOver(files)) return false;
    // Nobody answers there: the socket of an instance that ended without removing it.
    QLocalSocket probe;
    probe.connectToServer(name_);
    if (probe.waitForConnected(500)) return true;  // one runs but did not take the files
    QLocalServer::removeServer(name_);
  }
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] { Accept(); });
  if (!server_->listen(name_)) {
    // Another start won the race to the name a moment ago: hand over to it.
    server_.reset();
    if (HandOver(files)) return false;
  }
  return true;
}

bool LocalInstance::HandOver(const QStringList& files) {
  QLocalSocket socket;
  socket.connectToServer(name_);
  if (!socket.waitForConnected(kWaitMs)) return false;
  socket.write(Encode(files));
  if (!socket.waitForBytesWritten(kWaitMs)) return false;
  while (socket.bytesAvailable() < 1) {
    if (!socket.waitForReadyRead(kWaitMs)) return false;
  }
  char answer = 0;
  return socket.read(&answer, 1) == 1 && answer == kAcknowledged;
}

void LocalInstance::Accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    // Handed on from the event loop: what the program does with the files may outlast the socket.
    new Arrival(socket, [this](const QStringList& files) {
      QMetaObject::invokeMethod(
          server_.get(),
          [this, files] {
            if (on_arrival_) on_arrival_(files);
          },
          Qt::QueuedConnection);
    });
  }
}

}  // namespace ui
