// The program's look, free of any toolkit: the windows' colours and font,
// the message boxes' styles and the program's picture (program_picture.h).
// Each toolkit only turns them into objects of its own.
#pragma once

#include <functional>
#include <string>

#include "ui/common/program_picture.h"

namespace mirvel::look {

using Rgb = picture::Rgb;

inline constexpr Rgb kLightGrey{192, 192, 192};    // frmMain and fraMain
inline constexpr Rgb kLightGreen{192, 255, 192};   // txtInp, txtOut
inline constexpr Rgb kWhite{255, 255, 255};        // lblMsg's background
inline constexpr Rgb kBlack{0, 0, 0};              // lblMsg's text
inline constexpr Rgb kTeal{0, 192, 192};           // frmDir
inline constexpr Rgb kLightYellow{255, 255, 224};  // frmAbout

// Message box styles.
inline constexpr int kMsgPlain = 0;         // OK button, no icon
inline constexpr int kMsgExclamation = 48;  // OK button, exclamation mark

// Every window's font.
struct Font {
  const char* face;
  double points;
  int weight;
  int charset;
};
inline constexpr Font kWindowFont{"MS Sans Serif", 8.25, 700, 204};

// Faces of kWindowFont's kind, tried in this order when the system gives
// another face for kWindowFont's own: the system's own faces first, then
// faces as narrow that a system without those (wine on Linux) may have.
inline constexpr const char* kFallbackFaces[] = {
    "Microsoft Sans Serif", "Tahoma", "Arial", "Liberation Sans", "Nimbus Sans",
    "DejaVu Sans Condensed"};

// The face the windows are given, at kWindowFont's size and weight:
// kWindowFont's face when given(face) says the system gives it; else the
// first fallback face the system gives with which overflow(face) is 0;
// else, of those and the face the system gives for kWindowFont's, the one
// that overflows least. given(face) is the face the system gives when asked
// for face; overflow(face) how many pixels the fixed text that fits worst
// lacks with that face (0 when every one shows whole).
std::string ChooseFace(const std::function<std::string(const std::string& face)>& given,
                       const std::function<int(const std::string& face)>& overflow);

}  // namespace mirvel::look
