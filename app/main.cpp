// The program entry: its own options, the display back-end, the application object, its title,
// then the program's start and the message loop.
#include <QDir>
#include <cstdio>

#include "app/application.h"
#include "app/display_platform.h"
#include "app/program.h"
#include "app/start_words.h"
#include "desktop/ui/local_instance.h"
#include "desktop/ui/qt_services.h"

namespace {

// Prints what --version and --help ask for, or tells of a wrong option; the exit status, or
// nothing when the program is to start with `files`.
std::optional<int> Answered(const app::StartWords& words) {
  switch (words.action) {
    case app::StartWords::Action::kVersion:
      std::fputs("icotarvix " ICOTARVIX_VERSION "\n", stdout);
      return 0;
    case app::StartWords::Action::kHelp:
      std::fputs(app::kStartHelp, stdout);
      return 0;
    case app::StartWords::Action::kWrong:
      std::fprintf(stderr, "icotarvix: unknown option %s\nTry 'icotarvix --help'.\n", words.wrong.c_str());
      return 2;
    case app::StartWords::Action::kRun:
      break;
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  // --version and --help need no display; Qt's own options are known only once it has started.
  const app::StartWords before = app::ReadStartWords(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  if (before.action != app::StartWords::Action::kWrong) {
    if (const auto status = Answered(before)) return *status;
  }
  if (const std::optional<std::string> platform = app::PlatformToAsk(app::CurrentDisplayEnvironment())) {
    qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(*platform));
  }
  app::Application application(argc, argv);
  // What Qt left of the words: every option in them is wrong.
  const app::StartWords words = app::ReadStartWords(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  if (const auto status = Answered(words)) return *status;
  QStringList files;
  for (const std::string& file : words.files) files << QString::fromLocal8Bit(file.c_str());
  ui::SetApplicationTitle(QStringLiteral("ICOTarvixv1.0"));
  ui::QtServices services;
  ui::LocalInstance instance(ui::DefaultInstanceName());
  app::Program program(services.Get(), instance);
  if (!program.Start(ui::AbsoluteFiles(files, QDir::currentPath()))) {
    // Handed to the running instance, or the window could not be made (reported).
    return program.HandedOver() ? 0 : 1;
  }
  const int status = application.exec();
  program.End();
  return status;
}
