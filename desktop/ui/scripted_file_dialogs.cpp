/*
 * Plays the open and save dialogs for tests without opening a window of its own. Making a dialog
 * stores its options in the factory, and the dialog keeps their index. Execute calls the factory's
 * Run, which logs the run, calls the test's hook and takes the next scripted answer; the dialog
 * then shapes that answer by its options and remembers the folder for its next run. Dialogs refer
 * to the factory, so it must outlive them.
 */
#include "desktop/ui/scripted_file_dialogs.h"

#include <QFileInfo>

namespace ui {
namespace {

QString FolderOf(const QString& path) { return QFileInfo(path).absolutePath(); }

class ScriptedOpenDialog final : public OpenDialog {
 public:
  ScriptedOpenDialog(ScriptedFileDialogFactory& factory, std::size_t index) : factory_(factory), index_(index) {}

  std::optional<QStringList> Execute(QWidget* owner) override {
    std::optional<QStringList> answer = factory_.Run(owner, false, index_, folder_);
    // A cancelled run leaves folder_ alone, so the next one opens at the last confirmed folder.
    if (!answer || answer->isEmpty()) return std::nullopt;
    // Without multi_select a script of two paths yields the first alone.
    if (!factory_.open_options[index_].multi_select) *answer = QStringList{answer->first()};
    folder_ = FolderOf(answer->first());
    return answer;
  }

 private:
  ScriptedFileDialogFactory& factory_;
  std::size_t index_;
  QString folder_;
};

class ScriptedSaveDialog final : public SaveDialog {
 public:
  ScriptedSaveDialog(ScriptedFileDialogFactory& factory, std::size_t index) : factory_(factory), index_(index) {}

  std::optional<QString> Execute(QWidget* owner) override {
    int filter = 0;
    const std::optional<QStringList> answer = factory_.Run(owner, true, index_, folder_, &filter);
    if (!answer || answer->isEmpty()) return std::nullopt;
    const SaveDialogOptions& options = factory_.save_options[index_];
    QString extension = options.default_extension;
    // A filter pair without an extension of its own leaves the default one in force.
    if (options.extension_from_filter && !FilterExtension(options.filter, filter).isEmpty())
      extension = FilterExtension(options.filter, filter);
    const QString path = WithDefaultExtension(answer->first(), extension);
    folder_ = FolderOf(path);
    filter_ = filter;
    return path;
  }

  int FilterIndex() const override { return filter_; }

 private:
  ScriptedFileDialogFactory& factory_;
  std::size_t index_;
  QString folder_;
  int filter_ = 0;
};

}  // namespace

std::unique_ptr<OpenDialog> ScriptedFileDialogFactory::CreateOpen(const OpenDialogOptions& options) {
  open_options.push_back(options);
  // An index stays valid when later dialogs make the vector grow; a reference to the element might
  // not.
  return std::make_unique<ScriptedOpenDialog>(*this, open_options.size() - 1);
}

std::unique_ptr<SaveDialog> ScriptedFileDialogFactory::CreateSave(const SaveDialogOptions& options) {
  save_options.push_back(options);
  return std::make_unique<ScriptedSaveDialog>(*this, save_options.size() - 1);
}

std::optional<QStringList> ScriptedFileDialogFactory::Run(QWidget* owner, bool save, std::size_t dialog,
                                                          const QString& folder, int* filter) {
  runs.push_back({owner, save, dialog, folder});
  // Called before the script is looked at, so the hook can still queue the answer to this very
  // run.
  if (while_open_) while_open_();
  if (answers_.empty()) return std::nullopt;
  const Answer answer = answers_.front();
  answers_.pop_front();
  if (answer.cancel) return std::nullopt;
  if (filter) *filter = answer.filter;
  return answer.paths;
}

}  // namespace ui
