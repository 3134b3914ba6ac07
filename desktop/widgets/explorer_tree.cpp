#include "desktop/widgets/explorer_tree.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QAbstractFileIconProvider>
#include <QHash>
#include <QIcon>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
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

QString NameOf(const QString& root) { return root == u"/" ? root : QFileInfo(root).fileName(); }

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

namespace testing {
namespace {
std::mutex gate_mutex;
std::function<void(const QString&)> gate;
}  // namespace

void SetFolderReadGate(std::function<void(const QString& path)> read_gate) {
  std::lock_guard lock(gate_mutex);
  gate = std::move(read_gate);
}
}  // namespace testing

namespace {

constexpr int kProbeThreads = 8;
constexpr std::chrono::milliseconds kProbePatience{500};

void PassGate(const QString& path) {
  std::function<void(const QString&)> gate;
  {
    std::lock_guard lock(testing::gate_mutex);
    gate = testing::gate;
  }
  if (gate) gate(path);
}

}  // namespace

// The folders below one root, read from the file system as they are opened. Every read (listing a
// folder, or looking whether it holds a folder, for its expand button) runs on a thread of its
// own, so that a folder that never answers (a hung network mount) holds up neither the window nor
// any other folder; the model never waits for a read, and an answer that comes after the model is
// gone is dropped.
class FolderModel final : public QAbstractItemModel {
 public:
  FolderModel(const QString& root, QAbstractFileIconProvider* icons, QObject* parent)
      : QAbstractItemModel(parent), icons_(icons), mailbox_(std::make_shared<Mailbox>()) {
    mailbox_->model = this;
    retry_.setSingleShot(true);
    retry_.setInterval(kProbePatience / 2);
    connect(&retry_, &QTimer::timeout, this, [this] { StartProbes(); });
    top_.children.push_back(std::make_unique<Node>(NameOf(root), root, &top_));
  }

  ~FolderModel() override {
    std::lock_guard lock(mailbox_->mutex);
    mailbox_->model = nullptr;
  }

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override {
    const Node* node = NodeOf(parent);
    if (column != 0 || row < 0 || std::size_t(row) >= node->children.size()) return {};
    return createIndex(row, 0, node->children[std::size_t(row)].get());
  }
  QModelIndex parent(const QModelIndex& child) const override {
    if (!child.isValid()) return {};
    return IndexOf(NodeOf(child)->parent);
  }
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.column() > 0 ? 0 : int(NodeOf(parent)->children.size());
  }
  int columnCount(const QModelIndex& = {}) const override { return 1; }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    const Node* node = NodeOf(index);
    if (role == Qt::DisplayRole) return node->name;
    // By kind, not by looking at the folder: that would read it on this thread.
    if (role == Qt::DecorationRole)
      return icons_->icon(node->path == u"/" ? QAbstractFileIconProvider::Drive : QAbstractFileIconProvider::Folder);
    return {};
  }

  bool hasChildren(const QModelIndex& parent) const override {
    if (!parent.isValid()) return true;
    Node* node = NodeOf(parent);
    if (!node->children.empty()) return true;
    if (node->state == Node::Listed) return false;
    if (node->holds) return *node->holds;
    Probe(node);
    return false;
  }

  bool canFetchMore(const QModelIndex& parent) const override {
    return parent.isValid() && NodeOf(parent)->state == Node::NotListed;
  }

  void fetchMore(const QModelIndex& parent) override {
    if (!canFetchMore(parent)) return;
    Node* node = NodeOf(parent);
    node->state = Node::Listing;
    ++listing_;
    if (on_listing_changed) on_listing_changed();
    Read(node->path, [](const QString& path) {
      std::vector<std::string> names;
      fs::ListFolders(Encoded(path), names);
      QStringList folders;
      for (const std::string& name : names) folders.push_back(QFile::decodeName(QByteArray::fromStdString(name)));
      return folders;
    }, &FolderModel::Listed);
  }

  QString filePath(const QModelIndex& index) const { return index.isValid() ? NodeOf(index)->path : QString(); }
  QString fileName(const QModelIndex& index) const { return index.isValid() ? NodeOf(index)->name : QString(); }

  // The node of the folder at `path` (absolute, inside the root), made with those above it when
  // their folders have not been listed yet; their listings fill in the rest.
  QModelIndex NodeFor(const QString& path) {
    Node* node = top_.children.front().get();
    if (!IsInside(path, node->path)) return {};
    for (const QString& part : path.mid(node->path.size()).split(u'/', Qt::SkipEmptyParts)) {
      Node* child = Child(node, part);
      if (child == nullptr) child = Insert(node, part);
      node = child;
    }
    return IndexOf(node);
  }

  bool Listing() const { return listing_ > 0; }
  bool Probing() const { return probing_ > 0; }

  std::function<void()> on_listing_changed;
  std::function<void(const QString&)> on_loaded;

 private:
  struct Node {
    Node(QString name, QString path, Node* parent) : name(std::move(name)), path(std::move(path)), parent(parent) {}
    QString name;
    QString path;
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
    enum State { NotListed, Listing, Listed } state = NotListed;
    std::optional<bool> holds;  // whether it holds a folder, once known
    bool probing = false;
    int row = 0;  // among its parent's children
    QHash<QString, Node*> by_name;  // the children
  };

  // What a reading thread hands its answer to; the model lets go of it when it goes.
  struct Mailbox {
    std::mutex mutex;
    FolderModel* model = nullptr;
  };

  using Reader = QStringList (*)(const QString& path);
  using Delivery = void (FolderModel::*)(const QString& path, QStringList answer);
  // Runs `read` on a thread of its own and hands its answer to `deliver` on the window's thread.
  void Read(const QString& path, Reader read, Delivery deliver) const;

  Node* NodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : const_cast<Node*>(&top_);
  }
  QModelIndex IndexOf(const Node* node) const {
    if (node == nullptr || node == &top_) return {};
    return createIndex(node->row, 0, const_cast<Node*>(node));
  }
  static Node* Child(const Node* node, const QString& name) { return node->by_name.value(name, nullptr); }
  // Appends nodes for `names` (none of them there yet) in one insertion.
  void Append(Node* node, const QStringList& names) {
    if (names.isEmpty()) return;
    const int first = int(node->children.size());
    beginInsertRows(IndexOf(node), first, first + int(names.size()) - 1);
    for (const QString& name : names) {
      auto child = std::make_unique<Node>(name, Join(node->path, name), node);
      child->row = int(node->children.size());
      node->by_name.insert(name, child.get());
      node->children.push_back(std::move(child));
    }
    endInsertRows();
  }
  Node* Insert(Node* node, const QString& name) {
    Append(node, {name});
    return node->children.back().get();
  }
  void Remove(Node* node, int row) {
    beginRemoveRows(IndexOf(node), row, row);
    node->by_name.remove(node->children[std::size_t(row)]->name);
    node->children.erase(node->children.begin() + row);
    for (std::size_t i = std::size_t(row); i < node->children.size(); ++i) node->children[i]->row = int(i);
    endRemoveRows();
  }
  // The node of `path` if the tree has one; none is made.
  Node* Existing(const QString& path) const {
    Node* node = top_.children.front().get();
    if (!IsInside(path, node->path)) return nullptr;
    for (const QString& part : path.mid(node->path.size()).split(u'/', Qt::SkipEmptyParts)) {
      node = Child(node, part);
      if (node == nullptr) return nullptr;
    }
    return node;
  }

  void Probe(Node* node) const {
    if (node->probing) return;
    node->probing = true;
    ++probing_;
    waiting_.push_back(node->path);
    StartProbes();
  }

  // A view asks about every row of a large folder at once: a few threads look at a time. One that
  // has not answered for a while may hang, and no longer holds up those behind it.
  void StartProbes() const {
    const auto now = std::chrono::steady_clock::now();
    auto busy = std::count_if(running_.cbegin(), running_.cend(), [&](const auto& started) { return now - started < kProbePatience; });
    while (!waiting_.empty() && busy < kProbeThreads) {
      const QString path = waiting_.front();
      waiting_.pop_front();
      running_.insert(path, now);
      ++busy;
      Read(path, [](const QString& folder) {
        return fs::HoldsFolder(Encoded(folder)) ? QStringList{folder} : QStringList{};
      }, &FolderModel::Probed);
    }
    if (!waiting_.empty() && !retry_.isActive()) retry_.start();
  }

  void Probed(const QString& path, QStringList found) {
    --probing_;
    running_.remove(path);
    StartProbes();
    if (Node* node = Existing(path)) {
      node->probing = false;
      node->holds = !found.isEmpty();
      const QModelIndex at = IndexOf(node);
      if (*node->holds) emit dataChanged(at, at);
    }
    if (on_listing_changed) on_listing_changed();
  }

  void Listed(const QString& path, QStringList names) {
    --listing_;
    if (Node* node = Existing(path)) {
      const QModelIndex at = IndexOf(node);
      // Nodes made ahead of the listing stay; those the folder no longer holds go.
      const QSet<QString> listed(names.begin(), names.end());
      for (int row = int(node->children.size()) - 1; row >= 0; --row) {
        if (!listed.contains(node->children[std::size_t(row)]->name)) Remove(node, row);
      }
      QStringList fresh;
      for (const QString& name : names) {
        if (Child(node, name) == nullptr) fresh.push_back(name);
      }
      Append(node, fresh);
      node->state = Node::Listed;
      node->holds = !node->children.empty();
      emit dataChanged(at, at);
    }
    if (on_listing_changed) on_listing_changed();
    if (on_loaded) on_loaded(path);
  }

  QAbstractFileIconProvider* icons_;
  Node top_{QString(), QString(), nullptr};  // the invisible top: the root is its one child
  std::shared_ptr<Mailbox> mailbox_;
  int listing_ = 0;
  mutable int probing_ = 0;  // waiting or running
  mutable std::deque<QString> waiting_;
  mutable QHash<QString, std::chrono::steady_clock::time_point> running_;
  mutable QTimer retry_;
};

void FolderModel::Read(const QString& path, Reader read, Delivery deliver) const {
  const auto post = [](Mailbox& mailbox, const QString& path, QStringList answer, Delivery deliver) {
    std::lock_guard lock(mailbox.mutex);
    // Posted under the lock: the model cannot go in between, and when it goes later its pending
    // answers go with it.
    if (FolderModel* model = mailbox.model) {
      QMetaObject::invokeMethod(
          model, [model, path, answer = std::move(answer), deliver]() mutable { (model->*deliver)(path, std::move(answer)); },
          Qt::QueuedConnection);
    }
  };
  try {
    std::thread([mailbox = mailbox_, path, read, deliver, post] {
      PassGate(path);
      post(*mailbox, path, read(path), deliver);
    }).detach();
  } catch (const std::system_error&) {
    post(*mailbox_, path, {}, deliver);  // no thread to be had: the folder shows as empty
  }
}

// One column, names in order without regard to case, and the open-folder icon on the selected
// folder.
class FolderProxy final : public QSortFilterProxyModel {
 public:
  FolderProxy(FolderModel* source, QObject* parent)
      : QSortFilterProxyModel(parent),
        source_(source),
        open_icon_(QIcon::fromTheme(QStringLiteral("folder-open"),
                                    QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon))) {
    setSourceModel(source);
    setDynamicSortFilter(true);
    sort(0, Qt::AscendingOrder);
  }

  // Hidden folders (names beginning with ".") are listed only where they lie on the way to a
  // folder the tree was asked to select.
  void ShowOnTheWay(const QString& folder) {
    if (ways_.contains(folder)) return;
    ways_ << folder;
    if (folder.contains(QStringLiteral("/."))) invalidateFilter();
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
    if (!source_parent.isValid()) return true;  // the root
    const QModelIndex node = source_->index(row, 0, source_parent);
    return !source_->fileName(node).startsWith(u'.') || OnTheWay(source_->filePath(node));
  }
  bool filterAcceptsColumn(int column, const QModelIndex&) const override { return column == 0; }
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override {
    const QString a = source_->fileName(left);
    const QString b = source_->fileName(right);
    const int order = a.compare(b, Qt::CaseInsensitive);
    return order != 0 ? order < 0 : a < b;
  }

 private:
  bool OnTheWay(const QString& path) const {
    return std::any_of(ways_.begin(), ways_.end(),
                       [&](const QString& way) { return way == path || way.startsWith(path + u'/'); });
  }

  QStringList ways_;
  FolderModel* source_;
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
  proxy_ = new FolderProxy(model_, this);
  model_->on_listing_changed = [this] { ListingChanged(); };
  model_->on_loaded = [this](const QString& path) { Loaded(path); };
  for (const QString& way : ways_) proxy_->ShowOnTheWay(way);
  setModel(proxy_);
  delete old_selection;
  delete old_proxy;
  delete old_model;
  setRootIndex(QModelIndex());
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
  proxy_->ShowOnTheWay(*folder);
  if (!ways_.contains(*folder)) ways_ << *folder;  // kept for the nodes of a rebuild
  const QModelIndex node = proxy_->mapFromSource(model_->NodeFor(*folder));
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
  // Folders that came in above the folder put at the top push it down, on its own level or on any
  // level above it; it goes back up.
  if (!scrolled_.isValid() || Selected() != QModelIndex(scrolled_)) return;
  const QString folder = model_->filePath(proxy_->mapToSource(scrolled_));
  if (folder != path && IsInside(folder, path)) scrollTo(scrolled_, PositionAtTop);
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
