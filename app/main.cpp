// The program entry: the display back-end, the application object, its title, then the program's
// start and the message loop.
#include <QDir>

#include "app/application.h"
#include "app/display_platform.h"
#include "app/program.h"
#include "desktop/ui/local_instance.h"
#include "desktop/ui/qt_services.h"

int main(int argc, char** argv) {
  if (const std::optional<std::string> platform = app::PlatformToAsk(app::CurrentDisplayEnvironment())) {
    qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(*platform));
  }
  app::Application application(argc, argv);
  ui::SetApplicationTitle(QStringLiteral("ICOTarvixv1.0"));
  ui::QtServices services;
  ui::LocalInstance instance(ui::DefaultInstanceName());
  app::Program program(services.Get(), instance);
  if (!program.Start(ui::AbsoluteFiles(application.arguments().mid(1), QDir::currentPath()))) {
    // Handed to the running instance, or the window could not be made (reported).
    return program.HandedOver() ? 0 : 1;
  }
  const int status = application.exec();
  program.End();
  return status;
}
