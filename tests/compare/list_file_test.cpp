#include "compare/list_file.h"

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fixture.h"

namespace mirvel {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

TEST(LiesInsideTree, FollowsLinksAndDotDotOnBothSides) {
  TempDir dir;
  const std::string tree = dir.MakeDir("R");
  dir.MakeDir("R/sub");
  dir.MakeDir("R2");
  dir.MakeDir("out");
  fs::create_symlink(tree + "/sub", dir / "into_tree");
  fs::create_symlink(tree, dir / "tree_link");
  fs::create_symlink(tree + "/sub/gone", dir / "dangling");
  struct Case {
    std::string path;
    std::string tree;
    bool inside;
  };
  const Case cases[] = {
      {tree + "/TREE.DAT", tree, true},
      {tree + "/sub/TREE.DAT", tree, true},
      {dir / "out/../R/TREE.DAT", tree, true},
      {dir / "into_tree/TREE.DAT", tree, true},      // the folder is a link into the tree
      {dir / "out/TREE.DAT", dir / "tree_link", false},
      {tree + "/TREE.DAT", dir / "tree_link", true},  // the tree is reached through a link
      {tree + "/TREE.DAT", dir / "tree_link/", true},
      {dir / "R2/TREE.DAT", tree, false},              // a sibling whose name begins alike
      {dir / "TREE.DAT", tree, false},                 // the tree's own folder
      {dir / "out/TREE.DAT", tree, false},
      {tree + "/missing/TREE.DAT", tree, false},       // no folder to make a file in
      {dir / "out/TREE.DAT", dir / "missing", false},
      {dir / "out/TREE.DAT", "/", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " in " + c.tree);
    EXPECT_EQ(LiesInsideTree(c.path, c.tree), c.inside);
  }
}

// The same folder mounted again elsewhere is the same folder.
TEST(LiesInsideTree, SeesThroughBindMounts) {
  TempDir dir;
  const std::string tree = dir.MakeDir("R");
  dir.MakeDir("R/sub");
  dir.MakeDir("out");
  const test::BindMount into_tree(tree + "/sub", dir.MakeDir("bound_sub"));
  if (!into_tree.Ready()) GTEST_SKIP() << "cannot mount here";
  const test::BindMount tree_again(tree, dir.MakeDir("bound_tree"));
  const test::BindMount outside(dir / "out", dir.MakeDir("bound_out"));
  ASSERT_TRUE(tree_again.Ready() && outside.Ready());
  struct Case {
    std::string path;
    std::string tree;
    bool inside;
  };
  const Case cases[] = {
      {dir / "bound_sub/TREE.DAT", tree, true},         // a folder of the tree, mounted out of it
      {tree + "/sub/TREE.DAT", dir / "bound_tree", true},  // the tree given by its second place
      {dir / "bound_tree/TREE.DAT", tree, true},
      {dir / "bound_out/TREE.DAT", tree, false},
      {dir / "out/TREE.DAT", dir / "bound_tree", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " in " + c.tree);
    EXPECT_EQ(LiesInsideTree(c.path, c.tree), c.inside);
  }
}

// Used by the window and by mirvel-check alike for the list's folder.
TEST(FirstFolderOutside, SkipsFoldersInEitherTreeMadeOrStillToBeMade) {
  TempDir dir;
  const std::string tree = dir.MakeDir("R");
  const std::string copy = dir.MakeDir("C");
  const std::string out = dir.MakeDir("out");
  fs::create_symlink(tree, dir / "tree_link");
  struct Case {
    const char* what;
    std::vector<std::string> folders;
    std::string tree;
    std::string other_tree;
    int expected;  // index in folders, -1 for none
  };
  const Case cases[] = {
      {"first is outside", {out, tree}, tree, copy, 0},
      {"first in the tree", {tree, out}, tree, copy, 1},
      {"first in the other tree", {copy + "/", out}, tree, copy, 1},
      {"first still to be made in the tree", {tree + "/a/b/", out}, tree, copy, 1},
      {"first still to be made outside", {out + "/a/b/"}, tree, copy, 0},
      {"first through a link into the tree", {dir / "tree_link/x", out}, tree, copy, 1},
      {"tree given through a link", {tree, out}, dir / "tree_link", copy, 1},
      {"empty trees hold nothing", {tree}, "", "", 0},
      {"every one inside", {tree, copy, dir / "tree_link"}, tree, copy, -1},
      {"inside the parent of both", {out, tree}, dir.path(), "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto found = FirstFolderOutside(c.folders, c.tree, c.other_tree);
    EXPECT_EQ(found == c.folders.end() ? -1 : found - c.folders.begin(), c.expected);
  }
}

// An ending at once while the list is written puts what the file holds in
// place under the list's name: whole lines only, and no fresh file beside.
TEST(ListWriter, EndingMidwayLeavesTheWholeLinesUnderTheListsName) {
  TempDir dir;
  const std::string path = dir / "TREE.DAT";
  dir.Write("TREE.DAT", "an older list\r\n");
  std::string lines;
  {
    ListWriter writer;
    ASSERT_FALSE(writer.Create(path));
    NameFault fault;
    for (int i = 0; i < 5000; ++i) {  // past the buffer, so some reach the file
      const std::string line = dir / ("a file of the tree, number " + std::to_string(i));
      ASSERT_FALSE(writer.Write(line, fault));
      lines += line + "\r\n";
    }
    EndListBeingWritten();
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"TREE.DAT"});
    const std::string written = test::ReadFile(path);
    EXPECT_FALSE(written.empty());
    EXPECT_TRUE(written.ends_with("\r\n"));
    EXPECT_LT(written.size(), lines.size());
    EXPECT_EQ(lines.compare(0, written.size(), written), 0);
  }
  EXPECT_TRUE(fs::exists(path)) << "the writer, gone, removed what the ending put in place";
}

// An ending after the writers are done, one committed and one abandoned,
// moves nothing: the abandoned one's fresh file is gone with it.
TEST(ListWriter, EndingAfterTheWritersAreDoneMovesNothing) {
  TempDir dir;
  const std::string path = dir / "TREE.DAT";
  NameFault fault;
  {
    ListWriter writer;
    ASSERT_FALSE(writer.Create(path));
    ASSERT_FALSE(writer.Write("line", fault));
    ASSERT_FALSE(writer.Commit());
  }
  {
    ListWriter abandoned;
    ASSERT_FALSE(abandoned.Create(path));
    ASSERT_FALSE(abandoned.Write("other", fault));
  }
  EndListBeingWritten();
  EXPECT_EQ(test::ReadFile(path), "line\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// A digest tells every byte: the same bytes fed in any pieces match, a byte
// changed or one more does not, nor the same bytes at another point.
TEST(ListDigest, MatchesTheSameBytesOnlyAtItsPoint) {
  const std::string list = "/c/a\r\n/c/zbad\r\n/c/zz\r\n";
  const ListDigest written = [&] {
    ListDigest digest = ListDigest::AtRandomPoint();
    digest.Update(list);
    return digest;
  }();
  const auto again = [&](const std::vector<std::string>& pieces) {
    ListDigest digest = written.Restarted();
    for (const std::string& piece : pieces) digest.Update(piece);
    return digest == written;
  };
  EXPECT_TRUE(again({list}));
  EXPECT_TRUE(again({list.substr(0, 3), "", list.substr(3, 8), list.substr(11)}));
  std::string edited = list;
  edited.replace(edited.find("zbad"), 4, "zgud");
  EXPECT_FALSE(again({edited}));
  EXPECT_FALSE(again({list, "x"}));
  EXPECT_FALSE(again({list.substr(0, list.size() - 1)}));
  EXPECT_FALSE(again({std::string(list.size(), '\0')}));
  ListDigest elsewhere = ListDigest::AtRandomPoint();
  elsewhere.Update(list);
  EXPECT_FALSE(elsewhere == written);
  EXPECT_FALSE(ListDigest() == ListDigest());
}

}  // namespace
}  // namespace mirvel
