#include "compare/system/utf8.h"

#include <gtest/gtest.h>

namespace mirvel::utf8 {
namespace {

TEST(CharacterLength, WellFormedCharactersOnly) {
  struct Case {
    std::string_view text;
    std::size_t length;
  };
  const Case cases[] = {
      {"", 0},
      {"a", 1},
      {"\x7f", 1},
      {"\xd0\xba\xd0\xbe", 2},       // "к", then more
      {"\xe2\x80\xa6", 3},           // U+2026
      {"\xef\xbf\xbf", 3},           // U+FFFF
      {"\xf0\x9f\x98\x80", 4},       // U+1F600
      {"\xf4\x8f\xbf\xbf", 4},       // U+10FFFF
      {"\x80", 0},                   // a continuation byte
      {"\xc0\xaf", 0},               // overlong "/"
      {"\xc1\xbf", 0},
      {"\xe0\x9f\xbf", 0},           // overlong three bytes
      {"\xed\xa0\x80", 0},           // the surrogate U+D800
      {"\xed\x9f\xbf", 3},           // U+D7FF, just before
      {"\xf0\x8f\xbf\xbf", 0},       // overlong four bytes
      {"\xf4\x90\x80\x80", 0},       // past U+10FFFF
      {"\xf5\x80\x80\x80", 0},
      {"\xe2\x80", 0},               // cut short
      {"\xe2\x28\xa1", 0},           // a second byte that does not continue
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CharacterLength(c.text), c.length) << testing::PrintToString(std::string(c.text));
  }
}

TEST(Characters, CountsTheBytesThatStartOne) {
  EXPECT_EQ(Characters(""), 0u);
  EXPECT_EQ(Characters("abc"), 3u);
  EXPECT_EQ(Characters("\xd0\xba\xd0\xbe\xd1\x82 \xe2\x80\xa6"), 5u);  // "кот …"
  EXPECT_EQ(Characters("\x80\x80"), 0u);
  EXPECT_EQ(Characters("\xff"), 1u);
}

}  // namespace
}  // namespace mirvel::utf8
