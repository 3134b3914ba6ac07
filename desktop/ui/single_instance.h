// One running instance of the program per user and display: a later start hands its files to the
// running one and ends. Behind an interface so that the windows' tests can script it.
#pragma once

#include <QStringList>
#include <functional>

namespace ui {

class SingleInstance {
 public:
  virtual ~SingleInstance() = default;
  // Whether this start is to run: false when a running instance took `files` (absolute paths,
  // maybe none) and was told to show itself.
  virtual bool Claim(const QStringList& files) = 0;
  // In the running instance: what each later start hands over, on the window thread.
  virtual void SetOnArrival(std::function<void(const QStringList& files)> handler) = 0;
};

}  // namespace ui
