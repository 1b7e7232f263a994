#include "compare/list_file.h"

#include <filesystem>
#include <string>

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

}  // namespace
}  // namespace mirvel
