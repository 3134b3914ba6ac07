// The program entry: the application object, its title, the main window, then the message loop.
#include <memory>

#include "app/application.h"
#include "app/change.h"
#include "desktop/ui/error_report.h"
#include "desktop/ui/qt_services.h"

int main(int argc, char** argv) {
  app::Application application(argc, argv);
  ui::SetApplicationTitle(QStringLiteral("ICOTarvixv1.0"));
  ui::QtServices services;
  std::unique_ptr<app::Tmain_frm> window;
  // A window that cannot be made (its artwork unreadable) is reported, and the program ends.
  if (!ui::RunReported(services.Get().error_report, nullptr,
                       [&] { window = std::make_unique<app::Tmain_frm>(services.Get()); })) {
    return 1;
  }
  window->SetOnClosed([] { QCoreApplication::quit(); });
  // The loop's start shows the main window, centred on the screen.
  ui::CentreOnScreen(window.get());
  services.Get().windows.Show(window.get());
  const int status = application.exec();
  window.reset();  // the windows go, and with them the notification-area icon
  return status;
}
