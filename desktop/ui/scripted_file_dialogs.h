// Scripted file dialogs, for tests: every dialog made records its options, every run records what
// it was asked, and the answers come from one script shared by the open and save dialogs.
#pragma once

#include <QStringList>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "desktop/ui/file_dialogs.h"

namespace ui {

struct FileDialogRun {
  QWidget* owner = nullptr;
  bool save = false;
  std::size_t dialog = 0;  // index into open_options or save_options
  QString folder;          // where it opened: the folder of its last confirmed choice, empty at first
};

class ScriptedFileDialogFactory final : public FileDialogFactory {
 public:
  // The next answer: these paths chosen (a save dialog takes the first and applies its default
  // extension, as the user's typed name). With no answer left, a dialog is cancelled.
  void Choose(const QStringList& paths) { answers_.push_back({false, paths, 0}); }
  // A save dialog's answer made under filter pair `filter` (0 for the first).
  void ChooseAs(const QString& path, int filter) { answers_.push_back({false, {path}, filter}); }
  void Cancel() { answers_.push_back({true, {}, 0}); }
  // Runs while a dialog is open, before it is answered.
  void SetWhileOpen(std::function<void()> action) { while_open_ = std::move(action); }
  std::size_t Pending() const { return answers_.size(); }

  std::unique_ptr<OpenDialog> CreateOpen(const OpenDialogOptions& options) override;
  std::unique_ptr<SaveDialog> CreateSave(const SaveDialogOptions& options) override;

  std::vector<OpenDialogOptions> open_options;
  std::vector<SaveDialogOptions> save_options;
  std::vector<FileDialogRun> runs;

  // For the dialogs: records the run and takes the next answer; `filter` gets the answer's filter pair.
  std::optional<QStringList> Run(QWidget* owner, bool save, std::size_t dialog, const QString& folder,
                                 int* filter = nullptr);

 private:
  struct Answer {
    bool cancel;
    QStringList paths;
    int filter;
  };
  std::deque<Answer> answers_;
  std::function<void()> while_open_;
};

}  // namespace ui
