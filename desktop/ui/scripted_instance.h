// A scripted single instance, for tests: it says whether another instance runs and lets the test
// deliver a later start's files.
#pragma once

#include <vector>

#include "desktop/ui/single_instance.h"

namespace ui {

class ScriptedInstance final : public SingleInstance {
 public:
  bool Claim(const QStringList& files) override {
    claims.push_back(files);
    return !another_running;
  }
  void SetOnArrival(std::function<void(const QStringList&)> handler) override { on_arrival_ = std::move(handler); }
  // A later start hands `files` over.
  void Arrive(const QStringList& files) {
    if (on_arrival_) on_arrival_(files);
  }

  bool another_running = false;
  std::vector<QStringList> claims;

 private:
  std::function<void(const QStringList&)> on_arrival_;
};

}  // namespace ui
