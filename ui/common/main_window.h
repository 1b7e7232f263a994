// frmMain's rules, free of any toolkit: its resize step, what a run
// refuses (the boxes' editing among it), where the focus goes back after a
// dialog. Each toolkit's window asks these and does what they answer.
#pragma once

#include <optional>

namespace mirvel::main_window {

// The window's state as its toolkit reports it; full screen counts as
// maximized.
enum class State { kNormal, kMinimized, kMaximized };

// A size in whole pixels of the toolkit, as the window is sized.
struct Size {
  int width = 0, height = 0;
  bool operator==(const Size&) const = default;
};

// What Form_Resize does for a window in state with outer size outer.
struct ResizeStep {
  bool arrange = false;        // run ArrangeControls
  std::optional<Size> outer;   // first set the outer size to this
  bool operator==(const ResizeStep&) const = default;
};
// A minimized window is left as it is. A maximized one is laid out and
// never resized: the window manager sizes it, and may report its old size
// with the maximized frame for a moment. A normal one below minimum in
// either dimension is set to at least the minimum in each (the tests are
// strict: a size at its minimum is kept); every one not minimized is laid
// out.
ResizeStep ResizeFor(State state, Size outer, Size minimum);

// What the window does when asked, with a run active or not.
enum class Request {
  kStart,  // cmdStart
  kPick,   // cmdInp, cmdOut
  kAbout,  // cmdAbout
  kExit,   // cmdExit, Alt with ы
  kClose,  // the title bar's close box
  kEdit,   // typing, pasting or dropping into txtInp, txtOut
};
enum class Answer {
  kDo,         // as when no run is active; closing the idle window ends the program
  kRefuse,     // nothing happens, the run goes on undisturbed
  kEndAtOnce,  // the program ends at once; the run is not waited for
};
// During a run a start, the picker and the About box are refused: the
// picker's drive change moves the current directory, against which the run
// resolves directories typed as relative, and a modal dialog would stand
// over the run's end. The boxes are read-only: they keep the texts being
// checked, under which the run's end is shown. Exit ends the program at
// once, run or not; closing the window during a run does the same.
Answer AnswerTo(Request request, bool running);

// Where the focus goes when the window is active again after a dialog or a
// box: back to the control that had it when the window was left (the
// button that opened the dialog), or to the first control in the tab order
// when none of the window's controls had it. Control is the toolkit's
// handle of a control, null for none.
template <typename Control>
class FocusReturn {
 public:
  explicit FocusReturn(Control first) : first_(first) {}
  // The window is left (a dialog or a box opens, another window is
  // activated); had is the control that has the focus then, or null.
  void Left(Control had) { had_ = had; }
  // The control that takes the focus now that the window is active again.
  Control Back() const { return had_ ? had_ : first_; }

 private:
  Control first_;
  Control had_{};
};

}  // namespace mirvel::main_window
