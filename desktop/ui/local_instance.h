// The single running instance through a local socket, answered on a thread of its own so that a
// later start is answered whatever the window is doing.
#pragma once

#include <sys/types.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <thread>

#include "desktop/ui/single_instance.h"
#include "platform/fs/descriptor.h"

namespace ui {

// The socket of this user on this display, in a folder of the user's own ("icotarvix-<uid>"): in
// the user's runtime folder (XDG_RUNTIME_DIR) when it is the user's, else in the temporary folder.
// Claim makes that folder (0700).
QString DefaultInstanceName();

// The files of a start as the running instance needs them: absolute paths ("file:" addresses
// become paths), relative ones taken from `folder`; empty arguments are dropped.
QStringList AbsoluteFiles(const QStringList& arguments, const QString& folder);

class LocalInstance final : public SingleInstance {
 public:
  // `name`: the socket's full path (tests give one of their own, so that parallel runs never meet).
  // Its folder must be the user's alone (made 0700 when missing); in any other, this start runs
  // on its own and speaks to nothing there.
  explicit LocalInstance(QString name);
  // Stops answering; the socket file goes only while it is still the one this instance made.
  ~LocalInstance() override;
  LocalInstance(const LocalInstance&) = delete;
  LocalInstance& operator=(const LocalInstance&) = delete;

  bool Claim(const QStringList& files) override;
  void SetOnArrival(std::function<void(const QStringList& files)> handler) override {
    on_arrival_ = std::move(handler);
  }
  // Whether this instance listens for later starts.
  bool Listening() const { return listener_.Get() >= 0; }

  // A hand-over larger than this is refused (no one needs so many paths at once).
  static constexpr qint64 kMaxMessage = 4 * 1024 * 1024;
  // Connections served at once; one more pushes out the oldest, so a flood cannot shut out a start.
  static constexpr std::size_t kMaxConnections = 16;
  // A connection that sends nothing for this long is dropped.
  static constexpr int kIdleMs = 1000;

 private:
  void Serve();
  void Deliver(const QStringList& files);

  QString name_;
  fs::Descriptor listener_;
  fs::Descriptor wake_read_;  // written to end the answering thread
  fs::Descriptor wake_write_;
  dev_t socket_device_ = 0;  // the socket file this instance made
  ino_t socket_inode_ = 0;
  std::unique_ptr<QObject> receiver_;  // on the window thread: arrivals are queued to it
  std::function<void(const QStringList&)> on_arrival_;
  std::thread answering_;
};

}  // namespace ui
