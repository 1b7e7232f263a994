#include "ui/common/findings_layout.h"

#include <algorithm>

namespace mirvel::layout {
namespace {

constexpr float kMargin = 120;
constexpr float kButtonWidth = 1455;
constexpr float kButtonHeight = 375;
constexpr float kStatusHeight = 255;

}  // namespace

FindingsPlaces ArrangeFindings(float w, float h) {
  FindingsPlaces p;
  const float buttons_top = h - kMargin - kButtonHeight;
  p.cmdCopy = {kMargin, buttons_top, kButtonWidth, kButtonHeight};
  p.cmdSave = {2 * kMargin + kButtonWidth, buttons_top, kButtonWidth, kButtonHeight};
  p.cmdClose = {w - kMargin - kButtonWidth, buttons_top, kButtonWidth, kButtonHeight};
  p.lblStatus = {kMargin, buttons_top - kMargin - kStatusHeight, w - 2 * kMargin, kStatusHeight};
  p.lstFindings = {kMargin, kMargin, w - 2 * kMargin, p.lblStatus.top - 2 * kMargin};
  return p;
}

FindingsColumns ArrangeColumns(float list_width, float widest_what, float widest_path,
                               float widest_reason) {
  FindingsColumns c;
  c.what = std::max(kColumnWhatWidth, widest_what + kCellPadding);
  c.path = std::max(kColumnPathWidth, widest_path + kCellPadding);
  c.reason = std::max({kColumnReasonWidth, widest_reason + kCellPadding,
                       list_width - c.what - c.path});
  return c;
}

}  // namespace mirvel::layout
