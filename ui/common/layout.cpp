/*
 * Works out the places of the main window's controls and of the About box's button, and lists
 * fixed texts with the controls they must fit. ArrangeMain starts from fixed places and then sets
 * those that depend on the client size; FixedTexts takes its button places from it. Nothing is
 * kept between calls.
 */
#include "ui/common/layout.h"

#include "ui/common/window_texts.h"

namespace mirvel::layout {
namespace {

constexpr float kMargin = 150;

}  // namespace

MainPlaces ArrangeMain(float w, float h) {
  MainPlaces p;
  p.fraMain = {0, 0, w, h};
  p.cmdInp = {120, 360, 2535, 375};
  // A zero width here, like the zero left and top of the buttons below, is filled in later from w
  // and h.
  p.txtInp = {2760, 360, 0, 375};
  p.cmdOut = {120, 960, 2535, 375};
  p.txtOut = {2760, 960, 0, 375};
  p.cmdStart = {0, 3240, 2895, 375};
  p.cmdAbout = {0, 0, 1455, 375};
  p.cmdExit = {0, 0, 1455, 375};
  p.lblMsg = {120, 1560, 0, 975};
  for (Twips* stretched : {&p.txtInp, &p.txtOut, &p.lblMsg}) {
    // At w 6800 txtInp becomes 6800 - 2760 - 150 = 3890 wide.
    stretched->width = w - stretched->left - kMargin;
  }
  p.cmdStart.left = (w - p.cmdStart.width) / 2;
  p.cmdAbout.left = w - p.cmdAbout.width - kMargin;
  p.cmdAbout.top = h - p.cmdAbout.height - kMargin;
  // One margin at the edge and one between the buttons: at w 6800 cmdAbout starts at 5195 and
  // cmdExit at 3590, ending at 5045.
  p.cmdExit.left = w - p.cmdExit.width - p.cmdAbout.width - 2 * kMargin;
  p.cmdExit.top = h - p.cmdExit.height - kMargin;
  p.cmdAll = {p.cmdInp.left, h - 375 - kMargin, 1455, 375};
  return p;
}

Twips AboutOk(float outer_width) {
  constexpr float kWidth = 1095;
  return {(outer_width - kWidth) / 2, 3120, kWidth, 375};
}

std::vector<FixedText> FixedTexts() {
  namespace text = window_texts;
  // The client area's size does not move a button's width.
  const MainPlaces main = ArrangeMain(kMainMinWidth, kMainMinHeight);
  std::vector<FixedText> all = {
      {text::kCmdInp, main.cmdInp, TextKind::kButton},
      {text::kCmdOut, main.cmdOut, TextKind::kButton},
      {text::kCmdStart, main.cmdStart, TextKind::kButton},
      {text::kCmdAbout, main.cmdAbout, TextKind::kButton},
      {text::kCmdExit, main.cmdExit, TextKind::kButton},
      {text::kDirOk, kDirOk, TextKind::kButton},
      {text::kDirCancel, kDirCancel, TextKind::kButton},
      {text::kAboutOk, AboutOk(kAboutWidth), TextKind::kButton},
  };
  for (std::size_t i = 0; i < kAboutLabels.size(); ++i) {
    std::string shown = text::kAboutLabelsAtMaking[i];
    if (i == 0) shown = text::kProgramName;
    if (i == 5) shown = text::kAboutDescription;
    // The alignment alone picks the kind, so centred labels one line high count as wrapped too.
    all.push_back({shown, kAboutLabels[i].place,
                   kAboutLabels[i].align == Align::kCentre ? TextKind::kWrapped : TextKind::kLine});
  }
  return all;
}

}  // namespace mirvel::layout
