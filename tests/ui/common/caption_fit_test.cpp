#include "ui/common/caption_fit.h"

#include <gtest/gtest.h>

#include <string>

#include "compare/system/utf8.h"

namespace mirvel {
namespace {

// A label `width` characters wide and `lines` lines high, wrapping anywhere.
auto Label(std::size_t width, std::size_t lines) {
  return [width, lines](const std::string& text) {
    std::size_t used = 0;
    for (std::size_t start = 0;;) {
      // find gives npos on the last line; the min turns that into the text's end, which also ends
      // the loop.
      const std::size_t end = std::min(text.find('\n', start), text.size());
      // Rounded up, and an empty line still takes one: at width 12, 28 characters take 3 lines.
      // Width must not be 0.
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
  // At width 12 the two count lines leave two of the four. After "Processing" the path has one
  // line, 5 + 4 letters with the brackets and the ellipsis; standing first it has two, 24
  // characters. With no bracketed line the text comes back unchanged, though too long.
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

// A label whose width in characters is its pixel width; counts its fits.
struct Measured {
  int width = 0;
  int measured = 0;
  FittedCaption::Fits Fits() {
    // Captures this, so the Measured must outlive the function it returns.
    return [this](const std::string& text) {
      ++measured;
      return Label(std::size_t(width), 4)(text);
    };
  }
};

TEST(FittedCaption, EveryNewSizeFitsTheWholeTextAnew) {
  const std::string text = "Processing\n[abcdefghijklmnopqrstuvwxyz]\nCount (3)\nDiffers";
  FittedCaption caption;
  Measured label;
  EXPECT_TRUE(caption.SetText(text));
  // The assignment inside the call keeps the label's width in step with the size the caption is
  // told.
  EXPECT_TRUE(caption.SetSize(label.width = 12, 60));
  EXPECT_EQ(caption.Shown(label.Fits()), "Processing\n[abcde…wxyz]\nCount (3)\nDiffers");
  // Wider (maximized): the path shows whole again, from the whole text.
  EXPECT_TRUE(caption.SetSize(label.width = 40, 60));
  EXPECT_EQ(caption.Shown(label.Fits()), text);
  // Narrower again: shortened anew.
  EXPECT_TRUE(caption.SetSize(label.width = 16, 60));
  EXPECT_EQ(caption.Shown(label.Fits()), "Processing\n[abcdefg…uvwxyz]\nCount (3)\nDiffers");
  EXPECT_EQ(caption.Text(), text);
}

TEST(FittedCaption, MeasuresOnceForEachTextAndSize) {
  FittedCaption caption;
  Measured label{12};
  caption.SetText("Processing\n[abcdefghijklmnopqrstuvwxyz]");
  caption.SetSize(12, 60);
  caption.Shown(label.Fits());
  // The number of tries is left open; only its not growing is checked, since the same size and
  // text again return false and keep the fitted result.
  const int once = label.measured;
  EXPECT_FALSE(caption.SetSize(12, 60));
  EXPECT_FALSE(caption.SetText("Processing\n[abcdefghijklmnopqrstuvwxyz]"));
  caption.Shown(label.Fits());
  EXPECT_EQ(label.measured, once);
  EXPECT_TRUE(caption.SetText("Processing\n[ab]"));
  EXPECT_EQ(caption.Shown(label.Fits()), "Processing\n[ab]");
  EXPECT_GT(label.measured, once);
}

}  // namespace
}  // namespace mirvel
