/*
 * Runs PathWithin over a table of path and folder pairs, with and without the optional output for
 * the remainder. Whole names are compared, so "/ab" is not within "/a", though "/a" is within
 * itself.
 */
#include "compare/system/paths.h"

#include <gtest/gtest.h>

namespace mirvel {
namespace {

TEST(PathWithin, NameByNameWithWhatFollows) {
  struct Case {
    const char* path;
    const char* folder;
    bool within;
    const char* below;
  };
  const Case cases[] = {
      {"/a/b", "/a", true, "b"},
      {"/a/b/c", "/a", true, "b/c"},
      {"/a", "/a", true, ""},
      {"/a/", "/a", true, ""},
      {"/ab", "/a", false, ""},
      {"/a", "/a/b", false, ""},
      {"/a/b", "/", true, "a/b"},
      {"/", "/", true, ""},
      {"a/b", "/", false, ""},
      {"", "/", false, ""},
      {"/x/a/b", "/a", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.path << " in " << c.folder);
    std::filesystem::path below = "untouched";
    EXPECT_EQ(PathWithin(c.path, c.folder, &below), c.within);
    // The remainder is compared only on a match; what a failed call leaves there is not pinned
    // down.
    if (c.within) {
      EXPECT_EQ(below, c.below);
    }
    EXPECT_EQ(PathWithin(c.path, c.folder), c.within);
  }
}

}  // namespace
}  // namespace mirvel
