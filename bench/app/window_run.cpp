// One run of a conversion page as a whole process, for bench/batch_bench.sh: the main window
// started on Qt's offscreen platform with scripted services, the files queued as the open dialog
// gives them, the start button clicked, and the process ends when the run does.
//   window_run ico2bmp|bmp2ico OUT-FOLDER FILE...
// Exits 1 when the run reported an error or asked a question.
#include <stdlib.h>

#include <QtTest/QTest>
#include <cstdio>
#include <cstring>

#include "app/application.h"
#include "app/change.h"
#include "desktop/ui/scripted_services.h"

int main(int argc, char** argv) {
  if (argc < 4 || (std::strcmp(argv[1], "ico2bmp") != 0 && std::strcmp(argv[1], "bmp2ico") != 0)) {
    std::fprintf(stderr, "usage: window_run ico2bmp|bmp2ico OUT-FOLDER FILE...\n");
    return 2;
  }
  const bool ico_to_bmp = std::strcmp(argv[1], "ico2bmp") == 0;
  QStringList inputs;
  for (int i = 3; i < argc; ++i) inputs.push_back(QString::fromLocal8Bit(argv[i]));
  const QString target = QString::fromLocal8Bit(argv[2]) + "/";
  int qt_argc = 1;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  app::Application application(qt_argc, argv);
  ui::SetApplicationTitle(QStringLiteral("ICOTarvixv1.0"));

  ui::ScriptedServices services;
  app::Tmain_frm window(services.Get());
  window.show();
  // The gauge is drawn at once only in a window on the screen, as in the program.
  if (!QTest::qWaitForWindowExposed(&window)) return 3;
  const int page = ico_to_bmp ? 3 : 4;
  window.path_lab->setText(target);
  window.path_edt->setText(target);
  while (window.page_no != page) window.page_no < page ? window.next_btnClick() : window.back_btnClick();
  services.dialogs.Choose(inputs);
  (ico_to_bmp ? window.FlatButton5 : window.FlatButton9)->Click();
  QCoreApplication::processEvents();
  (ico_to_bmp ? window.FlatButton4 : window.FlatButton8)->Click();
  QCoreApplication::processEvents();
  return services.error_report.shown.empty() && services.confirm.asked.empty() ? 0 : 1;
}
