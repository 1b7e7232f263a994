// The label's text as a label too small for it shows it, for any toolkit.
#pragma once

#include <functional>
#include <string>

namespace mirvel {

// text as a label shows it: text itself while fits(text); else the path of
// its path line (the line "[path]") shortened in the middle to "…", as
// little as lets fits() hold, so that every other line shows whole; the
// brackets around "…" alone when nothing fits. text when it has no path
// line. fits tells whether a text shows whole in the label, measured by the
// toolkit; it is taken to hold for a shorter path whenever for a longer one.
// UTF-8 in and out; characters are never split.
std::string FitCaption(const std::string& text, const std::function<bool(const std::string&)>& fits);

// lblMsg's text and what the label shows of it: the run's text is kept
// whole, and what shows is fitted anew for every new text and every new
// size of the label.
class FittedCaption {
 public:
  using Fits = std::function<bool(const std::string&)>;

  // The whole text; true when it changed.
  bool SetText(std::string text);
  const std::string& Text() const { return text_; }
  // The label's size, in the toolkit's pixels; true when it changed: the
  // label is then painted whole, and its text fitted anew.
  bool SetSize(int width, int height);
  // What the label shows at the size last set: FitCaption of the text,
  // measured by fits, at most once for each text and size.
  const std::string& Shown(const Fits& fits);

 private:
  std::string text_;
  std::string shown_;
  int width_ = -1, height_ = -1;
  bool fitted_ = false;
};

}  // namespace mirvel
