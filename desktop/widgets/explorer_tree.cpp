#include "desktop/widgets/explorer_tree.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QHash>
#include <QIcon>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QThreadPool>
#include <algorithm>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "imaging/exception.h"
#include "platform/fs/folder.h"

namespace widgets {
namespace {

std::string Encoded(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString Join(const QString& folder, const QString& name) {
  return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// The folder holding `root` ("" above "/", which the model keeps as its one drive).
QString ParentOf(const QString& root) { return root == u"/" ? QString() : QFileInfo(root).path(); }
QString NameOf(const QString& root) { return root == u"/" ? root : QFileInfo(root).fileName(); }

// Whether `path` lies above `root` (the model's invisible top is "").
bool IsAbove(const QString& path, const QString& root) {
  if (path.isEmpty()) return true;
  if (root == u"/") return false;
  return path == u"/" || root.startsWith(path + u'/');
}

bool IsInside(const QString& path, const QString& root) {
  return root == u"/" || path == root || path.startsWith(root + u'/');
}

// The folder `path` names, spelled as on the file system: each level is taken as written when such
// a folder exists, else the first folder whose name matches without regard to case.
std::optional<QString> FindFolder(const QString& path) {
  if (!path.startsWith(u'/')) return std::nullopt;
  QString folder = QStringLiteral("/");
  for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) {
    if (part == u"." || part == u"..") return std::nullopt;
    const QString exact = Join(folder, part);
    if (fs::FolderExists(Encoded(exact))) {
      folder = exact;
      continue;
    }
    const QStringList names = QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                                                     QDir::Name | QDir::IgnoreCase);
    const auto match = std::find_if(names.begin(), names.end(), [&](const QString& name) {
      return name.compare(part, Qt::CaseInsensitive) == 0;
    });
    if (match == names.end()) return std::nullopt;
    folder = Join(folder, *match);
  }
  return folder;
}

// The desktop's icons; where its theme has none, the style's folder and drive.
class FolderIcons final : public QFileIconProvider {
 public:
  // Made here, on the window's thread: the reading threads only copy them.
  FolderIcons()
      : folder_(QApplication::style()->standardIcon(QStyle::SP_DirClosedIcon)),
        drive_(QApplication::style()->standardIcon(QStyle::SP_DriveHDIcon)) {}
  QIcon icon(IconType type) const override {
    const QIcon themed = QFileIconProvider::icon(type);
    if (!themed.isNull()) return themed;
    return type == Drive || type == Computer ? drive_ : folder_;
  }
  QIcon icon(const QFileInfo& info) const override {
    const QIcon themed = QFileIconProvider::icon(info);
    if (!themed.isNull()) return themed;
    return info.isRoot() ? drive_ : folder_;
  }

 private:
  QIcon folder_;
  QIcon drive_;
};

}  // namespace

// Qt's file-system model, folders only, that tells whether a folder holds a folder before it is
// listed: the answer is looked for on a thread of its own so that a large folder keeps the window
// responsive, and expand buttons appear as the answers come in.
class FolderModel final : public QFileSystemModel {
 public:
  FolderModel(const QString& root, QAbstractFileIconProvider* icons, QObject* parent)
      : QFileSystemModel(parent), root_(root) {
    setIconProvider(icons);
    setOptions(DontResolveSymlinks);  // paths stay as the tree spells them
    setReadOnly(true);
    // No QDir::System: on Linux that would bring in sockets, devices and broken links.
    setFilter(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    pool_.setMaxThreadCount(1);
    connect(this, &QFileSystemModel::directoryLoaded, this, [this](const QString& path) { Loaded(path); });
    setRootPath(root_);
  }

  ~FolderModel() override {
    {
      std::lock_guard lock(probes_.mutex);
      probes_.stopped = true;
      probes_.paths.clear();
    }
    pool_.waitForDone();
  }

  bool hasChildren(const QModelIndex& parent) const override {
    if (!parent.isValid()) return true;
    if (parent.column() > 0 || !isDir(parent)) return false;
    if (rowCount(parent) > 0) return true;
    const QString path = filePath(parent);
    if (IsAbove(path, root_)) return true;
    const auto known = holds_.constFind(path);
    if (known != holds_.cend()) return known.value();
    Probe(path);
    return false;
  }

  // Above the root nothing is listed: the tree shows the root alone.
  bool canFetchMore(const QModelIndex& parent) const override {
    return !IsAbove(filePath(parent), root_) && QFileSystemModel::canFetchMore(parent);
  }

  void fetchMore(const QModelIndex& parent) override {
    if (!canFetchMore(parent)) return;
    listing_.insert(filePath(parent));
    if (on_listing_changed) on_listing_changed();
    QFileSystemModel::fetchMore(parent);
  }

  bool Listing() const { return !listing_.isEmpty(); }
  bool Probing() const { return waiting_ > 0; }

  std::function<void()> on_listing_changed;
  std::function<void(const QString&)> on_loaded;

 private:
  using Answers = std::vector<std::pair<QString, bool>>;

  void Probe(const QString& path) const {
    if (asked_.contains(path)) return;
    asked_.insert(path);
    ++waiting_;
    std::lock_guard lock(probes_.mutex);
    probes_.paths.push_back(path);
    if (probes_.running) return;
    probes_.running = true;
    auto* self = const_cast<FolderModel*>(this);
    pool_.start([self] { self->Work(); });
  }

  // On the probe thread: answers in batches, so that a folder of many folders is not one event each.
  void Work() {
    Answers batch;
    while (true) {
      QString path;
      {
        std::lock_guard lock(probes_.mutex);
        if (probes_.stopped || probes_.paths.empty()) {
          probes_.running = false;
          break;
        }
        path = probes_.paths.front();
        probes_.paths.pop_front();
      }
      batch.emplace_back(path, fs::HoldsFolder(Encoded(path)));
      bool more;
      {
        std::lock_guard lock(probes_.mutex);
        more = !probes_.paths.empty() && !probes_.stopped;
      }
      if (!more || batch.size() >= 64) {
        // The destructor waits for this thread, so the model is there to receive the answers.
        QMetaObject::invokeMethod(this, [this, answers = std::move(batch)] { Answer(answers); },
                                  Qt::QueuedConnection);
        batch.clear();
      }
    }
  }

  void Answer(const Answers& answers) {
    for (const auto& [path, holds] : answers) {
      --waiting_;
      holds_.insert(path, holds);
      if (!holds) continue;  // the tree already shows no button
      const QModelIndex node = index(path);
      if (node.isValid()) emit dataChanged(node, node);
    }
    if (on_listing_changed) on_listing_changed();
  }

  void Loaded(const QString& path) {
    listing_.remove(path);
    const QModelIndex node = index(path);
    if (node.isValid()) {
      holds_.insert(path, rowCount(node) > 0);
      emit dataChanged(node, node);
    }
    if (on_listing_changed) on_listing_changed();
    if (on_loaded) on_loaded(path);
  }

  struct ProbeQueue {
    std::mutex mutex;
    std::deque<QString> paths;
    bool running = false;
    bool stopped = false;
  };

  QString root_;
  QSet<QString> listing_;
  mutable QHash<QString, bool> holds_;
  mutable QSet<QString> asked_;
  mutable int waiting_ = 0;
  mutable ProbeQueue probes_;
  mutable QThreadPool pool_;
};

// Shows the root alone at the top, one column, names in order without regard to case, and the
// open-folder icon on the selected folder.
class FolderProxy final : public QSortFilterProxyModel {
 public:
  FolderProxy(FolderModel* source, const QString& root, QObject* parent)
      : QSortFilterProxyModel(parent),
        source_(source),
        root_parent_(ParentOf(root)),
        root_name_(NameOf(root)),
        open_icon_(QIcon::fromTheme(QStringLiteral("folder-open"),
                                    QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon))) {
    setSourceModel(source);
    setDynamicSortFilter(true);
    sort(0, Qt::AscendingOrder);
  }

  void SetOpen(const QModelIndex& node) {
    const QModelIndex before = open_;
    const bool folder = node.isValid() && source_->filePath(mapToSource(node)) != u"/";  // "/" keeps the drive's icon
    open_ = folder ? QPersistentModelIndex(node) : QPersistentModelIndex();
    if (before.isValid()) emit dataChanged(before, before, {Qt::DecorationRole});
    if (open_.isValid()) emit dataChanged(open_, open_, {Qt::DecorationRole});
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (role == Qt::DecorationRole && open_.isValid() && index == open_) return open_icon_;
    return QSortFilterProxyModel::data(index, role);
  }

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& source_parent) const override {
    if (source_->filePath(source_parent) != root_parent_) return true;
    return source_->fileName(source_->index(row, 0, source_parent)) == root_name_;
  }
  bool filterAcceptsColumn(int column, const QModelIndex&) const override { return column == 0; }
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override {
    const QString a = source_->fileName(left);
    const QString b = source_->fileName(right);
    const int order = a.compare(b, Qt::CaseInsensitive);
    return order != 0 ? order < 0 : a < b;
  }

 private:
  FolderModel* source_;
  QString root_parent_;
  QString root_name_;
  QIcon open_icon_;
  QPersistentModelIndex open_;
};

TAHMExplorerTree::TAHMExplorerTree(QWidget* parent, const QString& root)
    : QTreeView(parent), root_(QDir::cleanPath(root)), icons_(std::make_unique<FolderIcons>()) {
  setHeaderHidden(true);
  setEditTriggers(NoEditTriggers);
  setSelectionMode(SingleSelection);
  setFrameShape(QFrame::NoFrame);
  setUniformRowHeights(true);
  setAnimated(false);
  setIconSize(QSize(16, 16));
  // The selection keeps its colours while the tree has no focus.
  QPalette colours = palette();
  for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText}) {
    colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
  }
  setPalette(colours);
  // A folder opened before the tree knew it holds folders was not listed by the view.
  connect(this, &QTreeView::expanded, this, [this](const QModelIndex& node) {
    if (model()->canFetchMore(node)) model()->fetchMore(node);
  });
  Build();
}

TAHMExplorerTree::~TAHMExplorerTree() {
  // The view lets go of the models before they go.
  QItemSelectionModel* selection = selectionModel();
  setModel(nullptr);
  delete selection;
  delete proxy_;
  delete model_;
}

void TAHMExplorerTree::Build() {
  discarding_ = true;
  QItemSelectionModel* old_selection = selectionModel();
  FolderProxy* old_proxy = proxy_;
  FolderModel* old_model = model_;
  model_ = new FolderModel(root_, icons_.get(), this);
  proxy_ = new FolderProxy(model_, root_, this);
  model_->on_listing_changed = [this] { ListingChanged(); };
  model_->on_loaded = [this](const QString& path) { Loaded(path); };
  setModel(proxy_);
  delete old_selection;
  delete old_proxy;
  delete old_model;
  setRootIndex(proxy_->mapFromSource(model_->index(ParentOf(root_))));
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { SelectionChanged(); });
  scrolled_ = QPersistentModelIndex();
  reported_ = QPersistentModelIndex();
  discarding_ = false;
  ListingChanged();
}

QModelIndex TAHMExplorerTree::Selected() const {
  const QModelIndexList rows = selectionModel()->selectedRows();
  return rows.isEmpty() ? QModelIndex() : rows.first();
}

QString TAHMExplorerTree::Directory() const {
  const QModelIndex node = Selected();
  if (!node.isValid()) return kNil;
  const QString path = model_->filePath(proxy_->mapToSource(node));
  return path.endsWith(u'/') ? path : path + u'/';
}

void TAHMExplorerTree::SetDirectory(const QString& path) {
  if (path == kNil) return;
  if (path.isEmpty()) throw imaging::Exception("Invalid Directory Name");
  Select(path);
}

bool TAHMExplorerTree::Select(const QString& path) {
  const std::optional<QString> folder = FindFolder(path);
  if (!folder || !IsInside(*folder, root_)) return false;
  const QModelIndex node = proxy_->mapFromSource(model_->index(*folder));
  if (!node.isValid()) return false;
  QModelIndexList above;
  for (QModelIndex up = node.parent(); up.isValid() && up != rootIndex(); up = up.parent()) above.prepend(up);
  for (const QModelIndex& up : above) expand(up);
  selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollTo(node, PositionAtTop);
  scrolled_ = node;
  return true;
}

void TAHMExplorerTree::Rebuild() {
  const QString remembered = Directory();
  Build();
  if (remembered == kNil) return;
  // The root is the one drive: where the folder is gone, its drive's root is the tree's root.
  if (!Select(remembered)) Select(root_);
}

void TAHMExplorerTree::SelectionChanged() {
  const QModelIndex node = Selected();
  proxy_->SetOpen(node);
  // Rows moving as a folder's listing comes in do not move the selection to another node.
  if (discarding_ || !node.isValid() || node == QModelIndex(reported_)) return;
  reported_ = node;
  if (on_change_) on_change_(Directory());
}

void TAHMExplorerTree::ListingChanged() {
  if (model_->Listing()) {
    viewport()->setCursor(Qt::WaitCursor);
  } else {
    viewport()->unsetCursor();
  }
}

void TAHMExplorerTree::Loaded(const QString& path) {
  // Siblings that came in above the folder put at the top push it down; it goes back up.
  if (!scrolled_.isValid() || Selected() != QModelIndex(scrolled_)) return;
  if (model_->filePath(proxy_->mapToSource(scrolled_.parent())) == path) scrollTo(scrolled_, PositionAtTop);
}

bool TAHMExplorerTree::Listing() const { return model_->Listing(); }
bool TAHMExplorerTree::Idle() const { return !model_->Listing() && !model_->Probing(); }

QModelIndex TAHMExplorerTree::IndexOf(const QString& path) const {
  const QString clean = QDir::cleanPath(path);
  if (!clean.startsWith(u'/') || !IsInside(clean, root_)) return {};
  QModelIndex node = proxy_->index(0, 0, rootIndex());
  const QStringList parts = clean.mid(root_.size()).split(u'/', Qt::SkipEmptyParts);
  for (const QString& part : parts) {
    if (!node.isValid()) return {};
    QModelIndex next;
    for (int row = 0; row < proxy_->rowCount(node) && !next.isValid(); ++row) {
      const QModelIndex child = proxy_->index(row, 0, node);
      if (model_->fileName(proxy_->mapToSource(child)) == part) next = child;
    }
    node = next;
  }
  return node;
}

}  // namespace widgets
