// The desktop's file-open and file-save dialogs, behind an interface so that tests can script
// them. Each dialog object remembers where its last confirmed choice was, as a platform dialog
// does, and opens there the next time.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QWidget;

namespace ui {

struct OpenDialogOptions {
  // "description|pattern" pairs, e.g. "图标文件(*.ico)|*.ico"; a description is shown as written.
  QString filter;
  bool multi_select = false;
  bool show_read_only = false;  // the read-only check box (its state is never used)
  bool resolve_links = true;    // false: a chosen link is itself the answer, not what it points to
};

struct SaveDialogOptions {
  QString filter;
  QString default_extension;  // appended, with a dot, to a chosen name that has none
  bool overwrite_prompt = false;
  bool show_read_only = true;
  bool resolve_links = true;
  // The extension appended is the chosen filter's own ("*.png": "png") where it names one, so that a
  // name typed under another file type gets that type's extension.
  bool extension_from_filter = false;
};

// `path` with "." and `extension` appended when its file-name part (after the last "/") holds no
// "."; unchanged when `extension` is empty. The save dialogs apply it to the name typed.
QString WithDefaultExtension(const QString& path, const QString& extension);

// The extension of the first pattern of filter pair `index` ("*.png": "png"); empty when it names none.
QString FilterExtension(const QString& filter, int index);

class OpenDialog {
 public:
  virtual ~OpenDialog() = default;
  // The full paths chosen (UTF-8 paths as QString), in the dialog's order; nullopt when cancelled.
  virtual std::optional<QStringList> Execute(QWidget* owner) = 0;
};

class SaveDialog {
 public:
  virtual ~SaveDialog() = default;
  // The full path chosen, the default extension already applied; nullopt when cancelled.
  virtual std::optional<QString> Execute(QWidget* owner) = 0;
  // Which filter pair (0 for the first) the last confirmed choice was made under.
  virtual int FilterIndex() const { return 0; }
};

// Makes the dialog components of a window; each lives as long as its window.
class FileDialogFactory {
 public:
  virtual ~FileDialogFactory() = default;
  virtual std::unique_ptr<OpenDialog> CreateOpen(const OpenDialogOptions& options) = 0;
  virtual std::unique_ptr<SaveDialog> CreateSave(const SaveDialogOptions& options) = 0;
};

}  // namespace ui
