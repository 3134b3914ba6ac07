/*
 * Drives the folder tree over a real folder hierarchy that the fixture builds afresh in a
 * temporary place. The tree reads folders on other threads, so a test asks for something (expand,
 * hasChildren, SetDirectory), waits until Idle() is true where the result comes later, and then
 * looks indexes up again, because rows move as results arrive. Tree() creates the tree on first
 * use, which lets a test add folders beforehand, and records change notices in `changes`. A gate
 * that blocks reads of one chosen folder shows that neither the window nor closing the tree waits
 * for them.
 */
#include "desktop/widgets/explorer_tree.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QIcon>
#include <QtTest/QTest>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "imaging/exception.h"

namespace {

namespace stdfs = std::filesystem;
using widgets::TAHMExplorerTree;

QString Q(const stdfs::path& path) { return QString::fromStdString(path.string()); }
// Texts as std::string, so that failures print them readably.
std::string S(const QString& text) { return text.toStdString(); }
std::vector<std::string> S(const QStringList& texts) {
  std::vector<std::string> out;
  for (const QString& text : texts) out.push_back(text.toStdString());
  return out;
}

class ExplorerTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so it needs a writable string; afterwards
    // `pattern` is the folder's real name.
    std::string pattern = ::testing::TempDir() + "explorer_tree_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    scratch_ = pattern;
    root_ = scratch_ / "root";
    // Each name covers a case: nesting, upper and lower case, a space, a leading dot, multi-byte
    // characters, and digits whose text order (a10, a9) differs from their numeric order.
    for (const char* folder : {"Alpha/Inner", "beta", "Gamma dir", ".hidden/deep", "图标", "a10", "a9"}) {
      stdfs::create_directories(root_ / folder);
    }
    std::ofstream(root_ / "beta" / "file.ico") << "x";
    std::ofstream(root_ / "file.txt") << "x";
    stdfs::create_directories(scratch_ / "outside" / "sub");
    // This link leads to a folder beyond the root that holds `sub`; the broken one leads nowhere
    // and must not be listed.
    stdfs::create_directory_symlink(scratch_ / "outside", root_ / "link");
    stdfs::create_symlink(scratch_ / "nowhere", root_ / "broken");
  }
  void TearDown() override {
    tree_.reset();
    stdfs::remove_all(scratch_);
  }

  TAHMExplorerTree& Tree() {
    if (!tree_) {
      tree_ = std::make_unique<TAHMExplorerTree>(nullptr, Q(root_));
      tree_->resize(231, 144);
      tree_->show();
      tree_->SetOnChange([this](const QString& directory) { changes.push_back(directory); });
    }
    return *tree_;
  }
  QString Path(const char* below_root) const { return Q(root_ / below_root); }
  QString Form(const char* below_root) const { return Q(root_ / below_root) + u'/'; }

  // qWaitFor runs the event loop while it waits, which lets results from the reading threads reach
  // the tree. Returns false if the tree is still busy after 10 seconds, so callers check it.
  static bool Settle(TAHMExplorerTree& tree) {
    return QTest::qWaitFor([&] { return tree.Idle(); }, 10000);  // a guard against hanging
  }
  // The names under `path` once it is listed, in the tree's order.
  QStringList ChildrenOf(const QString& path) {
    TAHMExplorerTree& tree = Tree();
    QModelIndex node = tree.IndexOf(path);
    EXPECT_TRUE(node.isValid()) << path.toStdString();
    tree.expand(node);
    EXPECT_TRUE(Settle(tree));
    node = tree.IndexOf(path);  // the rows moved as they came in
    QStringList names;
    for (int row = 0; row < tree.model()->rowCount(node); ++row) {
      names << tree.model()->index(row, 0, node).data().toString();
    }
    return names;
  }
  // Whether the node of `path` shows an expand button once the tree has looked into it.
  bool HasButton(const QString& path) {
    TAHMExplorerTree& tree = Tree();
    const QModelIndex node = tree.IndexOf(path);
    EXPECT_TRUE(node.isValid()) << path.toStdString();
    // This call is made for its effect: it starts the look inside, and its result is ignored. The
    // answer counts only after Settle, with the index looked up again.
    tree.model()->hasChildren(node);
    EXPECT_TRUE(Settle(tree));
    return tree.model()->hasChildren(tree.IndexOf(path));
  }

  stdfs::path scratch_;
  stdfs::path root_;
  std::unique_ptr<TAHMExplorerTree> tree_;
  QStringList changes;
};

TEST_F(ExplorerTreeTest, StartsWithTheRootAloneAndNothingSelected) {
  TAHMExplorerTree& tree = Tree();
  EXPECT_EQ(S(tree.Directory()), "nil");
  ASSERT_EQ(tree.model()->rowCount(tree.rootIndex()), 1);
  EXPECT_EQ(S(tree.model()->index(0, 0, tree.rootIndex()).data().toString()), "root");
  EXPECT_EQ(tree.model()->columnCount(tree.rootIndex()), 1);
  EXPECT_TRUE(tree.isHeaderHidden());
  EXPECT_EQ(tree.editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_EQ(tree.frameShape(), QFrame::NoFrame);
  EXPECT_TRUE(changes.isEmpty());
}

TEST_F(ExplorerTreeTest, ListsFoldersOnlyInOrderWithoutRegardToCaseHiddenOnesNot) {
  // Compared as text without case: '1' sorts before '9' and digits before letters, so a10, a9,
  // Alpha. The file, the broken link and .hidden are absent.
  const QStringList expected = {"a10", "a9", "Alpha", "beta", "Gamma dir", "link", "图标"};
  EXPECT_EQ(S(ChildrenOf(Q(root_))), S(expected));
}

TEST_F(ExplorerTreeTest, HiddenFoldersAreListedOnlyOnTheWayToTheFolderAskedFor) {
  stdfs::create_directories(root_ / ".other");
  stdfs::create_directories(root_ / ".hidden" / ".deeper" / "end");
  stdfs::create_directories(root_ / ".hidden" / ".aside");
  TAHMExplorerTree& tree = Tree();
  // Selecting a hidden folder brings in just the hidden ones on its path: .hidden and .deeper
  // appear, while their siblings .other and .aside stay out. `deep` is not hidden and is listed as
  // usual.
  tree.SetDirectory(Path(".hidden/.deeper/end"));
  EXPECT_EQ(S(tree.Directory()), S(Form(".hidden/.deeper/end")));
  EXPECT_EQ(S(ChildrenOf(Q(root_))), S(QStringList{".hidden", "a10", "a9", "Alpha", "beta", "Gamma dir", "link",
                                                   "图标"}));
  EXPECT_EQ(S(ChildrenOf(Path(".hidden"))), S(QStringList{".deeper", "deep"}));
  // The way stays through a rebuild.
  tree.Rebuild();
  EXPECT_EQ(S(tree.Directory()), S(Form(".hidden/.deeper/end")));
  EXPECT_EQ(S(ChildrenOf(Path(".hidden"))), S(QStringList{".deeper", "deep"}));
}

TEST_F(ExplorerTreeTest, ShowsExpandButtonsOnlyOnFoldersThatHoldAFolder) {
  ChildrenOf(Q(root_));
  const struct {
    const char* folder;
    bool button;
  } cases[] = {
      {"Alpha", true}, {"link", true},  {"beta", false},
      {"Gamma dir", false}, {"图标", false}, {"a10", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HasButton(Path(c.folder)), c.button) << c.folder;
  }
}

TEST_F(ExplorerTreeTest, ListsALargeFolderOffTheWindowsThreadWithTheHourglassMeanwhile) {
  const stdfs::path many = root_ / "many";
  for (int i = 0; i < 300; ++i) stdfs::create_directories(many / ("f" + std::to_string(i)) / "x");
  TAHMExplorerTree& tree = Tree();
  ChildrenOf(Q(root_));
  ASSERT_TRUE(HasButton(Q(many)));
  // Persistent, because this index is used across the listing, while rows are inserted.
  const QPersistentModelIndex node = tree.IndexOf(Q(many));
  tree.expand(node);
  // Nothing is read on this thread: the folder is still empty here, and the cursor says so.
  EXPECT_TRUE(tree.Listing());
  EXPECT_EQ(tree.model()->rowCount(node), 0);
  EXPECT_EQ(tree.viewport()->cursor().shape(), Qt::WaitCursor);
  ASSERT_TRUE(Settle(tree));
  EXPECT_FALSE(tree.viewport()->testAttribute(Qt::WA_SetCursor));
  ASSERT_EQ(tree.model()->rowCount(node), 300);
  // Samples nine rows, 0 to 296. This pass starts the looks inside and the one after Settle reads
  // the answers.
  for (int row = 0; row < 300; row += 37) {
    const QModelIndex child = tree.model()->index(row, 0, node);
    tree.model()->hasChildren(child);
  }
  ASSERT_TRUE(Settle(tree));
  for (int row = 0; row < 300; row += 37) {
    EXPECT_TRUE(tree.model()->hasChildren(tree.model()->index(row, 0, node))) << row;
  }
}

TEST_F(ExplorerTreeTest, DirectoryWriteSelectsWhatItFindsAndLeavesTheSelectionOtherwise) {
  // Two names differing only in case need a file system that tells them apart; both match "same"
  // without case, and the exact one must win.
  stdfs::create_directories(root_ / "Same");
  stdfs::create_directories(root_ / "same");
  // Paths that match nothing leave beta selected, without an error. `Alpha/../Gamma dir` names an
  // existing folder but is refused for its `..`, and the folder `outside` is reached through
  // `link` yet not by its own path, which is not below the root.
  const struct {
    const char* name;
    QString path;
    QString selected;  // Directory afterwards; the start is beta
  } cases[] = {
      {"folder with its final slash", Form("Alpha/Inner"), Form("Alpha/Inner")},
      {"folder without it", Path("Alpha/Inner"), Form("Alpha/Inner")},
      {"doubled separators", Q(root_) + "//Alpha///Inner", Form("Alpha/Inner")},
      {"other letter case", Q(root_) + "/ALPHA/inner", Form("Alpha/Inner")},
      {"the exact name wins", Path("same"), Form("same")},
      {"the root", Q(root_), Q(root_) + u'/'},
      {"names with spaces and multi-byte characters", Path("图标"), Form("图标")},
      {"hidden folder", Path(".hidden/deep"), Form(".hidden/deep")},
      {"through a link", Path("link/sub"), Form("link/sub")},
      {"nil", QStringLiteral("nil"), Form("beta")},
      {"a missing level", Path("Missing/Inner"), Form("beta")},
      {"a step back", Path("Alpha/../Gamma dir"), Form("beta")},
      {"a file", Path("beta/file.ico"), Form("beta")},
      {"outside the root", Q(scratch_ / "outside"), Form("beta")},
      {"relative", QStringLiteral("Alpha"), Form("beta")},
  };
  TAHMExplorerTree& tree = Tree();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts from beta, and the notice that selecting it may cause is cleared, so the
    // count below is 0 when the selection stayed and 1 when it moved.
    tree.SetDirectory(Path("beta"));
    ASSERT_EQ(S(tree.Directory()), S(Form("beta")));
    changes.clear();
    tree.SetDirectory(c.path);
    EXPECT_EQ(S(tree.Directory()), S(c.selected));
    EXPECT_EQ(changes.size(), c.selected == Form("beta") ? 0 : 1);
    if (!changes.isEmpty()) {
      EXPECT_EQ(S(changes.front()), S(c.selected));
    }
  }
}

TEST_F(ExplorerTreeTest, DirectoryWriteOpensTheFoldersAboveAndRejectsAnEmptyText) {
  TAHMExplorerTree& tree = Tree();
  tree.SetDirectory(Path("Alpha/Inner"));
  EXPECT_TRUE(tree.isExpanded(tree.IndexOf(Q(root_))));
  EXPECT_TRUE(tree.isExpanded(tree.IndexOf(Path("Alpha"))));
  EXPECT_FALSE(tree.isExpanded(tree.IndexOf(Path("Alpha/Inner"))));
  try {
    // An empty text is an error, unlike a path that matches nothing; the throw must leave the
    // selection as it was.
    tree.SetDirectory(QString());
    ADD_FAILURE() << "no error";
  } catch (const imaging::Exception& error) {
    EXPECT_EQ(error.Message(), "Invalid Directory Name");
  }
  EXPECT_EQ(S(tree.Directory()), S(Form("Alpha/Inner")));
}

TEST_F(ExplorerTreeTest, RebuildSelectsTheFolderAgainOrTheRootWhenItIsGone) {
  TAHMExplorerTree& tree = Tree();
  tree.SetDirectory(Path("Alpha/Inner"));
  ASSERT_TRUE(Settle(tree));
  stdfs::create_directories(root_ / "Alpha" / "Later");  // comes in with the new reading
  changes.clear();
  tree.Rebuild();
  EXPECT_EQ(S(tree.Directory()), S(Form("Alpha/Inner")));
  EXPECT_EQ(S(changes), S(QStringList{Form("Alpha/Inner")})) << "once, for the new node; none while discarding";
  EXPECT_EQ(S(ChildrenOf(Path("Alpha"))), (std::vector<std::string>{"Inner", "Later"}));

  // Alpha itself still exists and holds Later, so the fallback to the root is not forced by a
  // missing parent.
  stdfs::remove(root_ / "Alpha" / "Inner");
  changes.clear();
  tree.Rebuild();
  EXPECT_EQ(S(tree.Directory()), S(Q(root_) + u'/')) << "the root, not the parent";
  EXPECT_EQ(S(changes), S(QStringList{Q(root_) + u'/'}));
}

TEST_F(ExplorerTreeTest, RebuildWithNothingSelectedSelectsNothing) {
  TAHMExplorerTree& tree = Tree();
  tree.Rebuild();
  EXPECT_EQ(S(tree.Directory()), "nil");
  EXPECT_TRUE(changes.isEmpty());
}

TEST_F(ExplorerTreeTest, TheSelectedFolderShowsTheOpenFolderIcon) {
  TAHMExplorerTree& tree = Tree();
  ChildrenOf(Q(root_));
  // cacheKey() is equal for copies of one icon, so equal keys mean the same icon without comparing
  // pixels.
  auto icon_of = [&](const char* folder) {
    return tree.model()->data(tree.IndexOf(Path(folder)), Qt::DecorationRole).value<QIcon>().cacheKey();
  };
  const qint64 closed = icon_of("Alpha");
  tree.SetDirectory(Path("Alpha"));
  EXPECT_NE(icon_of("Alpha"), closed);
  EXPECT_EQ(icon_of("beta"), closed);
  tree.SetDirectory(Path("beta"));
  EXPECT_EQ(icon_of("Alpha"), closed);
  EXPECT_NE(icon_of("beta"), closed);
}

// A folder whose reads never come back until released, as on a hung network mount. A read that
// the window waited for would hold it up until the gate gives way on its own, which the test sees.
struct HungFolder {
  explicit HungFolder(QString path) : state(std::make_shared<State>()) {
    // Set before the gate is installed, because the gate reads the path without the lock.
    state->path = std::move(path);
    // The gate keeps its own shared reference to the state, so a read still waiting can use it
    // after the HungFolder is gone.
    widgets::testing::SetFolderReadGate([state = state](const QString& read) {
      if (read != state->path) return;
      std::unique_lock lock(state->mutex);
      // Counts arrivals and is never lowered.
      ++state->held;
      // wait_for returns the predicate's value, so false means ten seconds passed without Release.
      // The predicate also covers a Release that came before the wait began.
      if (!state->released.wait_for(lock, std::chrono::seconds(10), [&] { return state->open; })) state->gave_way = true;
    });
  }
  // Held reads are let go before the gate is removed. A second Release after an explicit one
  // changes nothing.
  ~HungFolder() { Release(); widgets::testing::SetFolderReadGate(nullptr); }
  void Release() {
    std::lock_guard lock(state->mutex);
    state->open = true;
    state->released.notify_all();
  }
  int Held() {
    std::lock_guard lock(state->mutex);
    return state->held;
  }
  bool GaveWay() {
    std::lock_guard lock(state->mutex);
    return state->gave_way;
  }
  struct State {
    QString path;
    std::mutex mutex;
    std::condition_variable released;
    bool open = false;
    bool gave_way = false;
    int held = 0;
  };
  std::shared_ptr<State> state;
};

TEST_F(ExplorerTreeTest, AFolderThatHangsHoldsUpNeitherTheWindowNorOtherFolders) {
  stdfs::create_directories(root_ / "hung" / "inside");
  HungFolder hung(Path("hung"));
  TAHMExplorerTree& tree = Tree();
  tree.expand(tree.IndexOf(Q(root_)));
  // Settle cannot be used while a read hangs, since the tree would not become idle; each wait here
  // is for one particular result.
  ASSERT_TRUE(QTest::qWaitFor([&] { return tree.IndexOf(Path("hung")).isValid(); }, 5000));
  tree.model()->hasChildren(tree.IndexOf(Path("hung")));
  tree.expand(tree.IndexOf(Path("hung")));  // its listing and its look inside both hang
  ASSERT_TRUE(QTest::qWaitFor([&] { return hung.Held() == 2; }, 5000));
  EXPECT_TRUE(tree.Listing());

  // Other folders are listed and looked into meanwhile.
  tree.expand(tree.IndexOf(Path("Alpha")));
  EXPECT_TRUE(QTest::qWaitFor([&] { return tree.IndexOf(Path("Alpha/Inner")).isValid(); }, 5000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return tree.model()->hasChildren(tree.IndexOf(Path(".hidden"))); }, 5000));

  // Neither rebuilding nor closing the tree waits for the hung reads.
  tree.SetDirectory(Path("beta"));
  tree.Rebuild();
  EXPECT_EQ(S(tree.Directory()), S(Form("beta")));
  // Destroyed before GaveWay() is asked: had the destructor waited for a held read, the gate would
  // have timed out and set the flag.
  tree_.reset();
  EXPECT_FALSE(hung.GaveWay());
  hung.Release();
  QTest::qWait(50);  // late answers find no model and are dropped
}

TEST(ExplorerTreeRootTest, TheProgramsTreeHasTheFileSystemRootAlone) {
  TAHMExplorerTree tree(nullptr);
  EXPECT_EQ(S(tree.Root()), "/");
  ASSERT_EQ(tree.model()->rowCount(tree.rootIndex()), 1);
  EXPECT_EQ(S(tree.model()->index(0, 0, tree.rootIndex()).data().toString()), "/");
  tree.SetDirectory(QStringLiteral("/"));
  EXPECT_EQ(S(tree.Directory()), "/");
  const QString temp = QDir::cleanPath(QDir::tempPath());
  tree.SetDirectory(temp);
  EXPECT_EQ(S(tree.Directory()), S(temp + u'/'));
}

}  // namespace

namespace {

// The folder a chooser opens at is in sight once every folder on its way has been listed, however
// many folders come in above it on each level, whether the tree was shown before or after.
TEST_F(ExplorerTreeTest, TheSelectedFolderIsInSightOnceTheWayIsListed) {
  // Sixty folders on each of three levels are far more than fit in 144 pixels, so the row is in
  // sight only if the tree scrolls to it again as listings come in.
  for (int i = 0; i < 60; ++i) {
    stdfs::create_directories(root_ / ("d" + std::to_string(i)) / "x");
    stdfs::create_directories(root_ / "d30" / ("e" + std::to_string(i)) / "x");
    stdfs::create_directories(root_ / "d30" / "e40" / ("f" + std::to_string(i)));
  }
  for (const bool shown_first : {true, false}) {
    SCOPED_TRACE(shown_first);
    // Built here rather than by Tree(), which would show it at once. The assignment also destroys
    // the tree of the previous round.
    tree_ = std::make_unique<TAHMExplorerTree>(nullptr, Q(root_));
    tree_->resize(231, 144);
    if (shown_first) tree_->show();
    tree_->SetDirectory(Path("d30/e40/f50"));
    if (!shown_first) tree_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tree_.get()));
    ASSERT_TRUE(Settle(*tree_));
    QCoreApplication::processEvents();
    const QModelIndex node = tree_->IndexOf(Path("d30/e40/f50"));
    ASSERT_TRUE(node.isValid());
    EXPECT_EQ(S(tree_->Directory()), S(Form("d30/e40/f50")));
    const QRect row = tree_->visualRect(node);
    EXPECT_TRUE(tree_->viewport()->rect().contains(row)) << row.y() << " in " << tree_->viewport()->height();
  }
}

}  // namespace
