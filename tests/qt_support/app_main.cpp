// The main of the window tests: the program's own application object on the offscreen platform.
#include <gtest/gtest.h>

#include "app/application.h"
#include "desktop/ui/services.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  app::Application application(argc, argv);
  ui::SetApplicationTitle(QStringLiteral("ICOTarvixv1.0"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
