/*
 * Checks how an answered directory listing becomes a flat list of tree lines: one for each folder
 * from the root to the open one, then its subdirectories one level deeper, with the index of the
 * open folder's line.
 */
#include "ui/common/dir_lines.h"

#include <gtest/gtest.h>

namespace mirvel::picker {
namespace {

DirView Listed(std::string path, std::vector<std::string> subdirectories) {
  DirView view;
  view.answered = view.listed = true;
  view.path = std::move(path);
  view.subdirectories = std::move(subdirectories);
  return view;
}

TEST(LinesOfTest, ChainFromTheRootThenSubdirectoriesOneLevelDeeper) {
  const DirLines got = LinesOf(Listed("/home/мир", {"a", "я"}));
  const std::vector<DirLine> want = {
      {"/", "/", 0, true},
      {"/home", "home", 1, true},
      {"/home/мир", "мир", 2, true},
      {"/home/мир/a", "a", 3, false},
      {"/home/мир/я", "я", 3, false},
  };
  EXPECT_EQ(got.lines, want);
  // Index 2 is the third line, the last of the chain; the subdirectories start right after it.
  EXPECT_EQ(got.open, 2u);
}

TEST(LinesOfTest, RootOpenHasItsSubdirectoriesAtDepthOne) {
  const DirLines got = LinesOf(Listed("/", {"bin"}));
  const std::vector<DirLine> want = {{"/", "/", 0, true}, {"/bin", "bin", 1, false}};
  EXPECT_EQ(got.lines, want);
  EXPECT_EQ(got.open, 0u);
}

TEST(LinesOfTest, EmptyDirectoryIsItsChainAlone) {
  const DirLines got = LinesOf(Listed("/tmp", {}));
  ASSERT_EQ(got.lines.size(), 2u);
  EXPECT_EQ(got.open, 1u);
}

}  // namespace
}  // namespace mirvel::picker
