/*
 * Places the controls from the bottom edge upwards, so that the list gets the height left over,
 * and widens the list's columns to their measured text, keeping no state between calls.
 */
#include "ui/common/findings_layout.h"

#include <algorithm>

namespace mirvel::layout {
namespace {

constexpr float kMargin = 120;
constexpr float kButtonWidth = 1455;
constexpr float kButtonHeight = 375;
constexpr float kRecheckWidth = 1935;  // its text is the longest
constexpr float kStatusHeight = 480;  // two lines
constexpr float kCheckWidth = 3600;
constexpr float kCheckHeight = 255;
constexpr float kBarHeight = 255;

}  // namespace

FindingsPlaces ArrangeFindings(float w, float h) {
  FindingsPlaces p;
  const float buttons_top = h - kMargin - kButtonHeight;
  p.cmdCopy = {kMargin, buttons_top, kButtonWidth, kButtonHeight};
  p.cmdSave = {2 * kMargin + kButtonWidth, buttons_top, kButtonWidth, kButtonHeight};
  p.cmdRecheck = {p.cmdSave.left + kButtonWidth + kMargin, buttons_top, kRecheckWidth,
                  kButtonHeight};
  p.cmdClose = {w - kMargin - kButtonWidth, buttons_top, kButtonWidth, kButtonHeight};
  // The bar takes what the buttons leave of the row, its middle theirs.
  const float bar_left = p.cmdRecheck.left + p.cmdRecheck.width + kMargin;
  // The width comes to w - 7020: 1480 at the smallest client width of 8500.
  p.prgCheck = {bar_left, buttons_top + (kButtonHeight - kBarHeight) / 2,
                p.cmdClose.left - kMargin - bar_left, kBarHeight};
  p.chkExtras = {kMargin, buttons_top - kMargin - kCheckHeight, kCheckWidth, kCheckHeight};
  p.lblStatus = {kMargin, p.chkExtras.top - kMargin / 2 - kStatusHeight, w - 2 * kMargin,
                 kStatusHeight};
  // Two margins come off, one above the list and one below it; a client height of 3000 puts the
  // status line at 1590 and leaves the list 1350.
  p.lstFindings = {kMargin, kMargin, w - 2 * kMargin, p.lblStatus.top - 2 * kMargin};
  return p;
}

FindingsColumns ArrangeColumns(float list_width, float widest_what, float widest_path,
                               float widest_reason) {
  FindingsColumns c;
  c.what = std::max(kColumnWhatWidth, widest_what + kCellPadding);
  c.path = std::max(kColumnPathWidth, widest_path + kCellPadding);
  // What the other columns leave counts only when it is the largest: in a list 8000 wide, columns
  // of 1800 and 4240 leave 1960, so a text of 5000 makes this one 5240.
  c.reason = std::max({kColumnReasonWidth, widest_reason + kCellPadding,
                       list_width - c.what - c.path});
  return c;
}

}  // namespace mirvel::layout
