#include "desktop/ui/qt_file_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <algorithm>

#include "desktop/ui/focus_return.h"

namespace ui {
namespace {

// The parts of the dialog both kinds share. `folder` is where the last confirmed choice was.
void Prepare(QFileDialog& dialog, const QString& filter, bool show_read_only, bool resolve_links,
             const QString& folder) {
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // The combo box then shows each filter's description as written ("图标文件(*.ico)"), without
  // Qt adding the patterns a second time.
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setOption(QFileDialog::DontResolveSymlinks, !resolve_links);
  const QStringList filters = QtNameFilters(filter);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  if (!folder.isEmpty()) dialog.setDirectory(folder);
  if (show_read_only) {
    auto* box = new QCheckBox(QString::fromUtf8("以只读方式打开"), &dialog);
    box->setObjectName(QLatin1String(kReadOnlyBoxName));
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
      grid->addWidget(box, grid->rowCount(), 0, 1, grid->columnCount());
    }
  }
}

// Qt sizes the dialog for its contents (or as it was last); at a large scale on a small screen that
// is more than the screen, with the buttons off it. It is kept within the screen, with room for
// the window manager's frame, its contents squeezed rather than cut off.
class OnScreen final : public QObject {
 public:
  explicit OnScreen(QWidget* dialog) : QObject(dialog), dialog_(dialog) { dialog->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == dialog_ && event->type() == QEvent::Show) {
      // Placed by Qt over its owner, the frame may still reach past the screen's edge.
      const QRect area = dialog_->screen()->availableGeometry();
      const QRect frame = dialog_->frameGeometry();
      const int x = std::clamp(frame.x(), area.left(), std::max(area.left(), area.right() + 1 - frame.width()));
      const int y = std::clamp(frame.y(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height()));
      if (x != frame.x() || y != frame.y()) dialog_->move(x, y);
    }
    return false;
  }

 private:
  QWidget* dialog_;
};

void FitToScreen(QFileDialog& dialog, QWidget* owner) {
  constexpr QSize kFrame(16, 48);
  QScreen* screen = owner != nullptr && owner->screen() != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  new OnScreen(&dialog);
  const QSize room = screen->availableGeometry().size() - kFrame;
  const QSize size = dialog.testAttribute(Qt::WA_Resized) ? dialog.size() : dialog.sizeHint();
  if (size.width() <= room.width() && size.height() <= room.height()) return;
  if (dialog.layout() != nullptr) dialog.layout()->setSizeConstraint(QLayout::SetNoConstraint);
  dialog.setMinimumSize(0, 0);
  dialog.resize(size.boundedTo(room));
}

QString FolderOf(const QString& path) { return QFileInfo(path).absolutePath(); }

// The dialog names a filter without its pattern details: the description alone. -1 when none matches.
int FilterIndexOf(const QStringList& filters, const QString& named) {
  for (qsizetype i = 0; i < filters.size(); ++i)
    if (filters[i] == named || filters[i].startsWith(named + QStringLiteral(" ("))) return int(i);
  return -1;
}

class QtOpenDialog final : public OpenDialog {
 public:
  explicit QtOpenDialog(const OpenDialogOptions& options) : options_(options) {}

  std::optional<QStringList> Execute(QWidget* owner) override {
    const FocusReturn back(owner);
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(options_.multi_select ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    Prepare(dialog, options_.filter, options_.show_read_only, options_.resolve_links, folder_);
    FitToScreen(dialog, owner);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    folder_ = FolderOf(files.first());
    return files;
  }

 private:
  OpenDialogOptions options_;
  QString folder_;
};

class QtSaveDialog final : public SaveDialog {
 public:
  explicit QtSaveDialog(const SaveDialogOptions& options) : options_(options) {}

  std::optional<QString> Execute(QWidget* owner) override {
    const FocusReturn back(owner);
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt appends the suffix to a typed name without a dot before it asks about overwriting, so
    // the question (when asked) names the file that will be written.
    dialog.setDefaultSuffix(options_.default_extension);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !options_.overwrite_prompt);
    Prepare(dialog, options_.filter, options_.show_read_only, options_.resolve_links, folder_);
    const QStringList filters = QtNameFilters(options_.filter);
    // The type list has one entry a filter; it also moves when a filter is chosen by program.
    auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    if (options_.extension_from_filter && types) {
      QObject::connect(types, &QComboBox::currentIndexChanged, &dialog,
                       [&](int chosen) { dialog.setDefaultSuffix(Extension(chosen)); });
    }
    FitToScreen(dialog, owner);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    const int index = std::max(0, FilterIndexOf(filters, dialog.selectedNameFilter()));
    const QString path = WithDefaultExtension(files.first(), Extension(index));
    filter_index_ = index;
    folder_ = FolderOf(path);
    return path;
  }

  int FilterIndex() const override { return filter_index_; }

 private:
  QString Extension(int index) const {
    if (!options_.extension_from_filter) return options_.default_extension;
    const QString own = FilterExtension(options_.filter, index);
    return own.isEmpty() ? options_.default_extension : own;
  }

  SaveDialogOptions options_;
  QString folder_;
  int filter_index_ = 0;
};

}  // namespace

QStringList QtNameFilters(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      const QString trimmed = pattern.trimmed();
      if (trimmed.isEmpty()) continue;
      patterns << (trimmed == QLatin1String("*.*") ? QStringLiteral("*") : trimmed);
    }
    if (patterns.isEmpty()) continue;
    out << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return out;
}

std::unique_ptr<OpenDialog> QtFileDialogFactory::CreateOpen(const OpenDialogOptions& options) {
  return std::make_unique<QtOpenDialog>(options);
}

std::unique_ptr<SaveDialog> QtFileDialogFactory::CreateSave(const SaveDialogOptions& options) {
  return std::make_unique<QtSaveDialog>(options);
}

}  // namespace ui
