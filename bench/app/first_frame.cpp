// The program's start as a user gets it, for bench/start_bench.sh: the same steps as the program
// entry (the display back-end, the application object, the desktop's services, the single running
// instance, the main window shown), and the process ends once the window's first frame is drawn.
//   first_frame
// Exits 1 when the window could not be shown, 3 when no frame came within ten seconds.
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include "app/application.h"
#include "app/display_platform.h"
#include "app/program.h"
#include "desktop/ui/local_instance.h"
#include "desktop/ui/qt_services.h"

namespace {

// Ends the loop after the first paint in the main window (its panel covers it, so the window
// itself is never painted): the quit is queued, so it runs once the whole frame has been drawn
// and put on the screen.
class FirstFrame final : public QObject {
 public:
  explicit FirstFrame(const QWidget* window) : window_(window) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!drawn_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == window_) {
      drawn_ = true;
      QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
    }
    return false;
  }

 private:
  const QWidget* window_;
  bool drawn_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (const std::optional<std::string> platform = app::PlatformToAsk(app::CurrentDisplayEnvironment())) {
    qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(*platform));
  }
  app::Application application(argc, argv);
  ui::SetApplicationTitle(QStringLiteral("ICOTarvixv1.0"));
  ui::QtServices services;
  ui::LocalInstance instance(ui::DefaultInstanceName());
  app::Program program(services.Get(), instance);
  if (!program.Start({})) return 1;
  FirstFrame first(program.Window());
  application.installEventFilter(&first);
  QTimer::singleShot(10000, &application, [] { QCoreApplication::exit(3); });
  const int status = application.exec();
  program.End();
  return status;
}
