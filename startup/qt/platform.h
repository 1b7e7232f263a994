// The platform services the windows and start-up call: units, screen,
// window geometry, showing and unloading, message boxes, the mouse pointer,
// repaint and event servicing, ending, the current drive, name conversion.
// Nothing outside this layer talks to the toolkit for these.
#pragma once

#include <functional>
#include <string>

#include "ui/common/layout.h"
#include "ui/common/look.h"

class QDialog;
class QString;
class QWidget;

namespace mirvel::platform {

// Application title: the caption of every message box.
inline constexpr char kAppTitle[] = "Mirvel";

// Message box styles.
using look::kMsgExclamation;
using look::kMsgPlain;

// Names and texts. Texts are UTF-8, names are the file system's own bytes.
QString FromNative(const std::string& bytes);
std::string ToNative(const QString& text);

// Qt's own dialogs and buttons in the program's language, whatever the
// system's: loads Qt's Russian translation from its translations folder.
// False when it is not installed there.
bool LoadToolkitTranslation();

// Twips (1440 to the inch) and pixels of the primary screen's logical DPI.
double TwipsPerPixelX();
double TwipsPerPixelY();
int PixelsX(double twips);
int PixelsY(double twips);

// The whole screen, in twips.
double ScreenWidth();
double ScreenHeight();

// Outer geometry of a top-level window, frame and title bar included, in
// twips. Before the window manager has framed the window the frame last seen
// on any window is assumed; once the real frame is known the requested outer
// size and place are applied again, so they hold for the framed window.
double OuterWidth(const QWidget* window);
double OuterHeight(const QWidget* window);
void SetOuterWidth(QWidget* window, double twips);
void SetOuterHeight(QWidget* window, double twips);
void SetOuterLeft(QWidget* window, double twips);
void SetOuterTop(QWidget* window, double twips);
// Fixes the window at the outer size it has now, so that the user cannot
// resize it; once the window manager has framed it, the client area is what
// that outer size leaves inside the real frame.
void FixOuterSize(QWidget* window);
// The client area (inside the frame, below the title bar), in twips.
double ClientWidth(const QWidget* window);
double ClientHeight(const QWidget* window);

// Places a child control; twips, measured from its parent's top-left corner.
void PlaceControl(QWidget* control, double left, double top, double width,
                  double height);
void PlaceControl(QWidget* control, const layout::Twips& place);

// Showing and unloading.
void ShowModeless(QWidget* window);
// Returns once the dialog is hidden. A modal window minimized (a window
// manager may offer that) is shown again at once, as is a message box.
void ShowModal(QDialog* dialog);
void Unload(QWidget* window);

// A modal message box: the text, one OK button, the style's icon, caption
// kAppTitle. Returns when the user closes it. While a sink is set the text
// and style go to the sink instead and no box is shown.
using MessageSink = std::function<void(const std::string& text, int style)>;
void MsgBox(const std::string& text, int style, QWidget* owner = nullptr);
void SetMessageSink(MessageSink sink);

// The hourglass over the program's windows, or the default pointer. Shows at
// once, also while the caller keeps the thread busy.
void SetWaitPointer(bool wait);

// Draws the widget before returning, servicing no event.
void RepaintNow(QWidget* widget);

// Processes pending events; event handlers may run inside.
void ServiceEvents();
// Processes pending events but the user's input, which waits: the windows
// repaint, move and resize, and no click or key press is taken.
void ServiceEventsButInput();

// Ends the process at once: no window's unload step runs; what was written
// to files stays, buffered or not. Another thread's work (a run, a look at a
// drive) is not waited for: a buffer it holds is given up after a moment. A
// hook set for tests is called instead and returns.
void EndAtOnce();
void SetEndHook(std::function<void()> hook);

// Makes the mount point of a drive the current directory. False when it is
// not ready (cannot be entered); the current directory is then unchanged.
bool MakeDriveCurrent(const std::string& drive);

}  // namespace mirvel::platform
