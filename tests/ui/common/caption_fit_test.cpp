#include "ui/common/caption_fit.h"

#include <gtest/gtest.h>

#include <string>

#include "compare/utf8.h"

namespace mirvel {
namespace {

// A label `width` characters wide and `lines` lines high, wrapping anywhere.
auto Label(std::size_t width, std::size_t lines) {
  return [width, lines](const std::string& text) {
    std::size_t used = 0;
    for (std::size_t start = 0;;) {
      const std::size_t end = std::min(text.find('\n', start), text.size());
      used += std::max<std::size_t>(1, (utf8::Characters(text.substr(start, end - start)) + width - 1) / width);
      if (end == text.size()) break;
      start = end + 1;
    }
    return used <= lines;
  };
}

TEST(FitCaption, ShortensOnlyThePathAndAsLittleAsFits) {
  struct Case {
    const char* what;
    std::string text;
    std::size_t width;
    std::string shown;
  };
  const std::string count = "\nCount (3)\nDiffers";
  const Case cases[] = {
      {"fits as it is", "Processing\n[a/b]" + count, 12, "Processing\n[a/b]" + count},
      {"long path", "Processing\n[abcdefghijklmnopqrstuvwxyz]" + count, 12,
       "Processing\n[abcde…wxyz]" + count},
      // One line to spare: the path takes two.
      {"path line first", "[abcdefghijklmnopqrstuvwxyz]" + count, 12,
       "[abcdefghijk…qrstuvwxyz]" + count},
      {"characters kept whole", "Processing\n[абвгдежзийклмнопрст]" + count, 12,
       "Processing\n[абвгд…прст]" + count},
      {"no path line", "Processing abcdefghijklmnopqrstuvwxyz" + count, 12,
       "Processing abcdefghijklmnopqrstuvwxyz" + count},
      {"nothing fits", "Processing and much more\n[abcdefghij]" + count, 12,
       "Processing and much more\n[…]" + count},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FitCaption(c.text, Label(c.width, 4)), c.shown);
  }
}

}  // namespace
}  // namespace mirvel
