#include "app/program.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSessionManager>

#include "desktop/ui/error_report.h"
#include "desktop/ui/qt_services.h"

namespace app {

Program::Program(ui::Services services, ui::SingleInstance& instance) : services_(services), instance_(instance) {}

bool Program::Start(const QStringList& files) {
  if (!instance_.Claim(files)) {
    handed_over_ = true;  // the running one has them and shows itself
    return false;
  }
  // A window that cannot be made (its artwork unreadable) is reported, and the program ends.
  if (!ui::RunReported(services_.error_report, nullptr,
                       [&] { window_ = std::make_unique<Tmain_frm>(services_); })) {
    return false;
  }
  window_->SetOnClosed([] { QCoreApplication::quit(); });
  instance_.SetOnArrival([this](const QStringList& arrived) {
    if (window_) window_->Arrived(arrived);
  });
#ifndef QT_NO_SESSIONMANAGER
  // Logging out asks the exit question; any answer but OK keeps the session, where it may ask.
  if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    QObject::connect(gui, &QGuiApplication::commitDataRequest, window_.get(), [this](QSessionManager& manager) {
      if (!manager.allowsInteraction()) return;
      const bool closed = window_->close();
      manager.release();
      if (!closed) manager.cancel();
    });
  }
#endif
  // The loop's start shows the main window, centred on the screen.
  ui::CentreOnScreen(window_.get());
  services_.windows.Show(window_.get());
  window_->TakeFiles(files);
  return true;
}

}  // namespace app
