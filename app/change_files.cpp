// Files from the desktop: the program's arguments, those of a later start, and files dropped on
// the main window.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <utility>

#include "app/change.h"

namespace app {
namespace {

constexpr int kRetryMs = 250;

bool HasExtension(const QString& path, QLatin1String extension) {
  const QString name = path.mid(path.lastIndexOf(u'/') + 1);
  return name.endsWith(extension, Qt::CaseInsensitive) && name.size() > extension.size();
}

QStringList LocalFiles(const QMimeData* data) {
  QStringList files;
  if (data == nullptr || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile() && !url.toLocalFile().isEmpty()) files << url.toLocalFile();
  }
  return files;
}

}  // namespace

bool Tmain_frm::Busy() const {
  // A conversion run keeps its page's open button disabled until it ends.
  return QApplication::activeModalWidget() != nullptr || !FlatButton5->isEnabled() || !FlatButton9->isEnabled();
}

void Tmain_frm::TakeFiles(const QStringList& paths) {
  waiting_files_ << paths;
  waiting_files_.removeAll(QString());
  if (waiting_files_.isEmpty()) return;
  if (Busy()) {
    // Taken once the dialog or the run is over: a queue must not grow under a running batch.
    if (!retry_pending_) {
      retry_pending_ = true;
      QTimer::singleShot(kRetryMs, this, [this] {
        retry_pending_ = false;
        Run([this] { TakeFiles({}); });
      });
    }
    return;
  }
  const QStringList files = std::exchange(waiting_files_, {});
  const QLatin1String ico(".ico");
  const QLatin1String bmp(".bmp");
  QStringList icos;
  QStringList bmps;
  QString program;
  std::int32_t first_page = 0;
  for (const QString& file : files) {
    std::int32_t page = 2;
    if (HasExtension(file, bmp)) {
      bmps << file;
      page = 4;
    } else if (HasExtension(file, ico) && files.size() > 1) {
      icos << file;
      page = 3;
    } else if (program.isEmpty()) {
      program = file;  // one file to take icons from at a time: the first
    } else {
      continue;
    }
    if (first_page == 0) first_page = page;
  }
  if (!program.isEmpty()) OpenForIcons(program);
  if (!icos.isEmpty()) QueueFiles(icos, IcoToBmpPage());
  if (!bmps.isEmpty()) QueueFiles(bmps, BmpToIcoPage());
  if (first_page != 0 && first_page != page_no) {
    page_no = first_page;
    ShowPage(page_no);
  }
  // Files that went to a page not shown are noted in the hint of the button that leads there.
  const std::int32_t counts[5] = {0, 0, program.isEmpty() ? 0 : 1, std::int32_t(icos.size()), std::int32_t(bmps.size())};
  for (std::int32_t page = 2; page <= 4; ++page) {
    if (page != page_no) arrived_[page] += counts[page];
  }
  SetNavigationHints(page_no);
}

void Tmain_frm::Arrived(const QStringList& paths) {
  services_.windows.Show(this);
  TakeFiles(paths);
}

void Tmain_frm::dragEnterEvent(QDragEnterEvent* event) {
  if (LocalFiles(event->mimeData()).isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
}

void Tmain_frm::dragMoveEvent(QDragMoveEvent* event) {
  if (LocalFiles(event->mimeData()).isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
}

void Tmain_frm::dropEvent(QDropEvent* event) {
  const QStringList files = LocalFiles(event->mimeData());
  if (files.isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  Run([&] { TakeFiles(files); });
}

}  // namespace app
