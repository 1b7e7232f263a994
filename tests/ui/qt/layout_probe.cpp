// Tells an end-to-end script where the windows' layout puts a control, in
// pixels at 96 dpi (15 twips to a pixel), so that it clicks the control the
// window placed rather than a point of its own:
//
//   layout_probe main CLIENT_WIDTH CLIENT_HEIGHT CONTROL   the main window's control
//   layout_probe dir CONTROL                               the picker's control
//   layout_probe findings CLIENT_WIDTH CLIENT_HEIGHT CONTROL  «Различия»'s control
//
// prints "left top width height" of the control in its window's client area.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ui/common/findings_layout.h"
#include "ui/common/layout.h"

namespace {

using mirvel::layout::Twips;

int Print(const Twips& t) {
  std::printf("%d %d %d %d\n", static_cast<int>(t.left / 15), static_cast<int>(t.top / 15),
              static_cast<int>(t.width / 15), static_cast<int>(t.height / 15));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  namespace layout = mirvel::layout;
  const std::string window = argc > 1 ? argv[1] : "";
  if (window == "main" && argc == 5) {
    const layout::MainPlaces p =
        layout::ArrangeMain(std::strtof(argv[2], nullptr) * 15, std::strtof(argv[3], nullptr) * 15);
    const std::string control = argv[4];
    // fraMain holds the others: their places are within it.
    const auto in_frame = [&p](Twips t) {
      t.left += p.fraMain.left;
      t.top += p.fraMain.top;
      return Print(t);
    };
    if (control == "cmdInp") return in_frame(p.cmdInp);
    if (control == "txtInp") return in_frame(p.txtInp);
    if (control == "cmdOut") return in_frame(p.cmdOut);
    if (control == "txtOut") return in_frame(p.txtOut);
    if (control == "cmdStart") return in_frame(p.cmdStart);
    if (control == "cmdAbout") return in_frame(p.cmdAbout);
    if (control == "cmdExit") return in_frame(p.cmdExit);
    if (control == "lblMsg") return in_frame(p.lblMsg);
    if (control == "cmdAll") return in_frame(p.cmdAll);
  }
  if (window == "findings" && argc == 5) {
    const layout::FindingsPlaces p = layout::ArrangeFindings(std::strtof(argv[2], nullptr) * 15,
                                                             std::strtof(argv[3], nullptr) * 15);
    const std::string control = argv[4];
    if (control == "lstFindings") return Print(p.lstFindings);
    if (control == "cmdCopy") return Print(p.cmdCopy);
    if (control == "cmdSave") return Print(p.cmdSave);
    if (control == "cmdRecheck") return Print(p.cmdRecheck);
    if (control == "cmdClose") return Print(p.cmdClose);
  }
  if (window == "dir" && argc == 3) {
    const std::string control = argv[2];
    if (control == "dirOk") return Print(layout::kDirOk);
    if (control == "dirCancel") return Print(layout::kDirCancel);
    if (control == "drvBox") return Print(layout::kDrvBox);
    if (control == "dirBox") return Print(layout::kDirBox);
  }
  std::fprintf(stderr, "layout_probe main|findings WIDTH HEIGHT CONTROL | dir CONTROL\n");
  return 2;
}
