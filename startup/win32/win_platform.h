// The platform services over USER32 and GDI: text at the UTF-16 edge, twips
// and pixels of the screen's DPI, the look (font, colours, icon), message
// boxes, the message loop with its dialog keys, modal showing, ending.
#pragma once

#include <windows.h>

#include <string>

#include "ui/common/layout.h"
#include "ui/common/look.h"

namespace mirvel::win {

// UTF-8 inside, UTF-16 at every Win32 call, through the one converter
// (compare/system/windows_text.h). A text of the program's for a call that shows
// it: one that is not UTF-8 shows as "?", never with a character made up
// inside it.
std::wstring ScreenText(const std::string& text);

// Message box styles.
using look::kMsgExclamation;
using look::kMsgPlain;

// A colour of the look as GDI's.
constexpr COLORREF Colour(look::Rgb c) { return RGB(c.red, c.green, c.blue); }
inline constexpr COLORREF kLightGrey = Colour(look::kLightGrey);
inline constexpr COLORREF kLightGreen = Colour(look::kLightGreen);
inline constexpr COLORREF kWhite = Colour(look::kWhite);
inline constexpr COLORREF kBlack = Colour(look::kBlack);
inline constexpr COLORREF kTeal = Colour(look::kTeal);
inline constexpr COLORREF kLightYellow = Colour(look::kLightYellow);
// A solid brush of the colour, made once and kept for the process's life.
HBRUSH Brush(COLORREF colour);

// Dots per inch of the monitor a window is on (the system's before it
// exists), and twips in whole pixels at that DPI.
int Dpi(HWND window = nullptr);
// The outer rectangle of a window whose client area is width x height pixels.
RECT OuterForClient(int width, int height, DWORD style, DWORD ex_style, int dpi);
int Pixels(float twips, int dpi);
float Twips(int pixels, int dpi);
// The whole screen, in twips.
float ScreenWidth(int dpi);
float ScreenHeight(int dpi);
// A place in twips as a rectangle of whole pixels.
RECT PixelRect(const layout::Twips& place, int dpi);
// Places a child control; twips from its parent's top-left corner.
void PlaceControl(HWND control, const layout::Twips& place, int dpi);

// look::kWindowFont at a DPI, in the face look::ChooseFace takes: where the
// system gives another face for "MS Sans Serif", the first fallback face in
// which every fixed text of the windows shows whole (layout::FixedTexts);
// made once per DPI and kept.
HFONT WindowFont(int dpi);
// How many pixels the fixed text that fits worst lacks in font at dpi; 0
// when every one shows whole.
int TextOverflow(HFONT font, int dpi);
// Gives a window and all its children the font.
void SetFontDeep(HWND window, HFONT font);

// The user's Documents folder, UTF-8; "" when the system names none.
std::string DocumentsFolder();

// The program's 32 x 32 picture in the 16 standard colours, as an icon.
HICON ProgramIcon();

// A modal box captioned "Mirvel" with the text, an OK button and the style's
// icon; returns when the user closes it.
void MsgBox(const std::string& text, int style, HWND owner = nullptr);

// The hourglass over the program's windows, or the default pointer; shows at
// once. WM_SETCURSOR handlers ask WaitPointer().
void SetWaitPointer(bool wait);
bool WaitPointer();

// One message as a dialog would take it: Alt with a button's access key and
// Enter on a focused push button press it; Tab and the rest of the dialog
// keys go through IsDialogMessageW; everything else is dispatched.
void Dispatch(MSG& message);
// Processes the pending paints, and no input, and returns.
void ServiceEventsButInput();
// Runs the message loop until done is set or the program quits. While it
// runs, owner (when given) takes no input.
void RunModal(HWND owner, const bool& done);

// Ends the process at once: no window's unload step runs.
[[noreturn]] void EndAtOnce();

// A child window class that lies flat under its controls: a background
// colour, single-line border given by WS_BORDER, and the controls'
// notifications passed on to its parent.
const wchar_t* FrameClass();

}  // namespace mirvel::win
