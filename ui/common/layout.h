// The windows' places and sizes in twips (1440 to the inch), shared by every
// window toolkit. Single-precision and never cut to whole twips: each
// toolkit turns them into whole pixels of its own.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mirvel::layout {

struct Twips {
  float left = 0, top = 0, width = 0, height = 0;
  bool operator==(const Twips&) const = default;
};

// Where a window of outer size `outer` starts so that it stands in the middle
// of a screen of size `screen`, along one axis.
inline float Centred(float screen, float outer) { return (screen - outer) / 2; }

// frmMain: the outer size at load, which is also the smallest kept.
inline constexpr std::int16_t kMainMinWidth = 6800;
inline constexpr std::int16_t kMainMinHeight = 5000;

// frmMain's controls. Every control but fraMain lies in fraMain.
struct MainPlaces {
  Twips fraMain, cmdInp, txtInp, cmdOut, txtOut, cmdStart, cmdAbout, cmdExit, lblMsg, cmdAll;
};

// ArrangeControls for a client area of the given size: fraMain fills it, the
// boxes and the label stretch to 150 twips short of its right edge, cmdStart
// is centred, cmdAbout and cmdExit stand in the bottom right-hand corner,
// cmdAll in the bottom row under the left-hand controls.
MainPlaces ArrangeMain(float client_width, float client_height);

// frmDir: a fixed client area and its controls.
inline constexpr float kDirClientWidth = 3015;
inline constexpr float kDirClientHeight = 3735;
inline constexpr Twips kDirBox{120, 120, 2775, 2505};
inline constexpr Twips kDrvBox{120, 2760, 2775, 315};
inline constexpr Twips kDirOk{120, 3240, 1215, 375};
inline constexpr Twips kDirCancel{1680, 3240, 1215, 375};

// frmAbout: a fixed outer size and its controls.
inline constexpr std::int16_t kAboutWidth = 5500;
inline constexpr std::int16_t kAboutHeight = 4000;
inline constexpr Twips kAboutImage{120, 120, 480, 480};

enum class Align { kLeft, kCentre };
struct AboutLabel {
  Twips place;
  Align align;
};
// lblAbout(0) to lblAbout(5).
inline constexpr std::array<AboutLabel, 6> kAboutLabels{{
    {{720, 120, 4575, 255}, Align::kCentre},   // the program name
    {{720, 600, 4575, 255}, Align::kCentre},   // the maker
    {{120, 1080, 5295, 255}, Align::kLeft},    // the version line
    {{120, 1440, 4215, 255}, Align::kLeft},    // the author
    {{120, 1860, 4215, 255}, Align::kLeft},    // the build
    {{120, 2280, 5175, 615}, Align::kCentre},  // the description, two lines
}};

// The About box's OK button, centred on the outer width: the frame's one side
// puts it right of the client area's centre.
Twips AboutOk(float outer_width);

// A fixed text of a window and the control it shows in, for measuring that
// it shows whole in the window's font.
enum class TextKind {
  kButton,   // one line, centred, "&" not shown, inside a push button's edge
  kLine,     // one line from the left edge
  kWrapped,  // centred lines wrapped at words, within the control's height
};
struct FixedText {
  std::string text;  // UTF-8
  Twips place;
  TextKind kind;
};
// Every fixed text of the three windows; the main window's at its minimum size.
std::vector<FixedText> FixedTexts();

}  // namespace mirvel::layout
