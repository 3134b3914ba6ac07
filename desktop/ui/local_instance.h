// The single running instance through a local socket (QLocalServer, QLocalSocket).
#pragma once

#include <QLocalServer>
#include <QString>
#include <memory>

#include "desktop/ui/single_instance.h"

namespace ui {

// The socket of this user on this display: in the user's runtime folder (XDG_RUNTIME_DIR), which
// no one else can enter; else in the temporary folder under a name holding the user's id.
QString DefaultInstanceName();

// The files of a start as the running instance needs them: absolute paths ("file:" addresses
// become paths), relative ones taken from `folder`; empty arguments are dropped.
QStringList AbsoluteFiles(const QStringList& arguments, const QString& folder);

class LocalInstance final : public SingleInstance {
 public:
  // `name`: the socket's full path (tests give one of their own, so that parallel runs never meet).
  explicit LocalInstance(QString name);
  ~LocalInstance() override;

  bool Claim(const QStringList& files) override;
  void SetOnArrival(std::function<void(const QStringList& files)> handler) override {
    on_arrival_ = std::move(handler);
  }
  // Whether this instance listens for later starts.
  bool Listening() const { return server_ != nullptr && server_->isListening(); }

  // A hand-over larger than this is refused (no one needs so many paths at once).
  static constexpr qint64 kMaxMessage = 4 * 1024 * 1024;

 private:
  bool HandOver(const QStringList& files);
  void Accept();

  QString name_;
  std::unique_ptr<QLocalServer> server_;
  std::function<void(const QStringList&)> on_arrival_;
};

}  // namespace ui
