// Wildcard patterns: what each matches, which are refused, and the patterns
// that once cost far more than the product of the lengths.
#include "compare/exclusions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvel {
namespace {

std::string Repeated(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// levels names of 150 bytes joined by "/": filler bytes, then the level's
// number in three digits.
std::string DeepPath(char filler, std::size_t levels) {
  std::string path;
  for (std::size_t level = 0; level < levels; ++level) {
    const std::string number = std::to_string(1000 + level).substr(1);
    path += (level == 0 ? "" : "/") + std::string(147, filler) + number;
  }
  return path;
}

TEST(Glob, Matches) {
  const std::string mixed = DeepPath('q', 20);
  const std::string of_a = DeepPath('a', 20);
  struct Case {
    std::string pattern;
    std::string text;
    bool whole;          // the text matches whole
    bool from_any_name;  // its end from some name on matches
  };
  const std::vector<Case> cases = {
      {"abc", "abc", true, true},
      {"abc", "abcd", false, false},
      {"b", "a/b", false, true},
      {"a", "a/b", false, false},
      {"", "", true, true},
      // "*", "?" and a set stay within a name, a character at a time.
      {"a*", "abc", true, true},
      {"a*", "a/b", false, false},
      {"*/*", "a/b", true, true},
      {"a?c", "abc", true, true},
      {"a?c", "a/c", false, false},
      {"?", "я", true, true},
      {"??", "я", false, false},
      {"?", "\xff", true, true},
      {"*\x8f", "я", false, false},
      {"[ab]c", "bc", true, true},
      {"[!ab]", "c", true, true},
      {"[^ab]", "a", false, false},
      {"[a-c]", "b", true, true},
      {"[]a]", "]", true, true},
      {"[!]a]", "]", false, false},
      {"[!]a]", "b", true, true},
      {"[a-]", "-", true, true},
      {"[а-я]", "ж", true, true},
      {"[!я]", "ж", true, true},
      {"a[/]b", "a/b", false, false},
      // "**" crosses "/", and "/**/" is any number of folders, none too.
      {"**", "a/b", true, true},
      {"a**b", "ab", true, true},
      {"a**b", "ax/y/zb", true, true},
      {"a**b", "ax/y/z", false, false},
      {"a***b", "a/b", true, true},
      {"a/**/b", "a/b", true, true},
      {"a/**/b", "a/x/y/b", true, true},
      {"a/**/**/b", "a/b", true, true},
      {"a/**", "a/b/c", true, true},
      {"a/**", "a", false, false},
      {"x/**.o", "x/y/z.o", true, true},
      {"y/*.o", "x/y/z.o", false, true},
      // Costly once: many "**" parts, or a name of many stars, on a long path.
      {Repeated("**/", 30) + "b", mixed, false, false},
      {Repeated("**/", 30) + "b", mixed + "/b", true, true},
      {"**/" + Repeated("*a", 2000) + "b", of_a, false, false},
      {"**/" + Repeated("*a", 147) + "*019", of_a, true, true},
      {"**/" + Repeated("*a", 148) + "*019", of_a, false, false},
      {Repeated("*a", 2000) + "**b", of_a, false, false},
      {Repeated("*a", 10) + "*b", std::string(200, 'a'), false, false},
      {Repeated("*a", 10), std::string(200, 'a'), true, true},
#ifndef _WIN32
      // "\" takes the next character as it is; "\/" is a "/".
      {"a\\*", "a*", true, true},
      {"a\\*", "ab", false, false},
      {"a\\/b", "a/b", true, true},
      {"[\\]]", "]", true, true},
      {"a\\\\", "a\\", true, true},
#else
      {"a\\b", "a\\b", true, true},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.pattern.substr(0, 60)) + " on " +
                 testing::PrintToString(c.text.substr(0, 60)));
    const Glob glob(c.pattern);
    ASSERT_EQ(glob.Fault(), PatternFault::kNone);
    EXPECT_EQ(glob.Matches(c.text), c.whole);
    EXPECT_EQ(glob.Matches(c.text, true), c.from_any_name);
  }
}

// A "[" must close, and on POSIX a pattern must not end in a lone "\"; a
// faulty pattern matches nothing.
TEST(Glob, FaultyPatterns) {
  struct Case {
    std::string pattern;
    PatternFault fault;
  };
  const std::vector<Case> cases = {
      {"[abc", PatternFault::kOpenSet},
      {"ab[", PatternFault::kOpenSet},
      {"a[]b", PatternFault::kOpenSet},
      {"[!]", PatternFault::kOpenSet},
      {"[^]x", PatternFault::kOpenSet},
      {"[]]", PatternFault::kNone},
      {"a]", PatternFault::kNone},
#ifndef _WIN32
      {"ab\\", PatternFault::kTrailingEscape},
      {"[a\\]", PatternFault::kOpenSet},
      {"ab\\\\", PatternFault::kNone},
      {"ab\\[", PatternFault::kNone},
#else
      {"ab\\", PatternFault::kNone},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    const Glob glob(c.pattern);
    EXPECT_EQ(glob.Fault(), c.fault);
    if (c.fault != PatternFault::kNone) {
      EXPECT_FALSE(glob.Matches(c.pattern));
    }
  }
}

TEST(Exclusions, AFaultyPatternIsNotAdded) {
  Exclusions exclusions;
  EXPECT_EQ(exclusions.Add("[abc/"), PatternFault::kOpenSet);
  EXPECT_TRUE(exclusions.Empty());
  EXPECT_EQ(exclusions.Add("sub/"), PatternFault::kNone);
  EXPECT_FALSE(exclusions.Empty());
}

#ifndef _WIN32
// A final "\/" leaves folders only, as "/" does.
TEST(Exclusions, AnEscapedFinalSlashLeavesFoldersOnly) {
  Exclusions exclusions;
  ASSERT_EQ(exclusions.Add("sub\\/"), PatternFault::kNone);
  EXPECT_TRUE(exclusions.Excludes("x/sub", true));
  EXPECT_FALSE(exclusions.Excludes("x/sub", false));
}
#endif

TEST(PatternLines, NumberedFromOneAndBlankAndCommentLinesPassedOver) {
  const std::vector<PatternLine> lines = PatternLines("# caches\n\ncache/\r\n*.tmp\n[x");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].number, 3u);
  EXPECT_EQ(lines[0].pattern, "cache/");
  EXPECT_EQ(lines[1].number, 4u);
  EXPECT_EQ(lines[1].pattern, "*.tmp");
  EXPECT_EQ(lines[2].number, 5u);
  EXPECT_EQ(lines[2].pattern, "[x");
}

}  // namespace
}  // namespace mirvel
