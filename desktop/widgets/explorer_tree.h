// The folder tree: one root folder and the folders below it, read from the file system as they
// are opened, each read on a thread of its own so that a folder that hangs holds up nothing else.
#pragma once

#include <QPersistentModelIndex>
#include <QString>
#include <QStringList>
#include <QTreeView>
#include <functional>
#include <memory>

class QAbstractFileIconProvider;

namespace widgets {

class FolderModel;
class FolderProxy;

class TAHMExplorerTree final : public QTreeView {
 public:
  // What Directory reads while no folder is selected, and what writing it leaves alone.
  static inline const QString kNil = QStringLiteral("nil");

  // `root`: the absolute path of the tree's one root ("/" in the program; tests give a scratch
  // folder). Nothing is selected at first.
  explicit TAHMExplorerTree(QWidget* parent, const QString& root = QStringLiteral("/"));
  ~TAHMExplorerTree() override;

  QString Root() const { return root_; }

  // The selected folder in the folder path form ("/", "/home/alice/"), or kNil.
  QString Directory() const;
  // Selects the folder at `path` (with or without its final "/"; a name that matches no folder
  // exactly may match one without regard to case), opens the folders above it and scrolls it to
  // the top. Hidden folders (names beginning with ".") are listed only on the way to a folder
  // selected so. A path that leads to no folder of the tree leaves the selection alone, and so does
  // kNil; an empty path fails with "Invalid Directory Name".
  void SetDirectory(const QString& path);
  // Discards every node, reads the root again and selects the folder that was selected; when it
  // is gone, the root.
  void Rebuild();
  // Runs after the selection has moved to another folder, with its path in the folder path form;
  // not while the nodes are discarded.
  void SetOnChange(std::function<void(const QString& directory)> handler) { on_change_ = std::move(handler); }

  // A folder is being listed (the cursor shows the hourglass over the tree).
  bool Listing() const;
  // Nothing is being listed and no folder is being looked into for expand buttons.
  bool Idle() const;
  // The node of the folder at `path` as the tree shows it now (invalid while it has none).
  QModelIndex IndexOf(const QString& path) const;

 private:
  void Build();
  bool Select(const QString& path);
  QModelIndex Selected() const;
  void SelectionChanged();
  void ListingChanged();
  void Loaded(const QString& path);

  QString root_;
  // Outlives every model: they ask it for icons.
  std::unique_ptr<QAbstractFileIconProvider> icons_;
  FolderModel* model_ = nullptr;
  FolderProxy* proxy_ = nullptr;
  std::function<void(const QString&)> on_change_;
  bool discarding_ = false;
  // The folder that SetDirectory put at the top, kept there while its siblings come in.
  QPersistentModelIndex scrolled_;
  QPersistentModelIndex reported_;  // the node OnChange told of last
  QStringList ways_;  // the folders asked for: hidden folders on the way to them are listed
};

namespace testing {
// While set, `gate` runs on the reading thread before each read of a folder (a listing, or the look
// for a folder inside it), so that a test can make one folder hang.
void SetFolderReadGate(std::function<void(const QString& path)> gate);
}  // namespace testing

}  // namespace widgets
