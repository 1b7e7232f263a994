// The share of a run done on a window's taskbar button (ITaskbarList3),
// where the shell has one; nothing where it has not.
#pragma once

#include <windows.h>
#include <shobjidl.h>

#include <optional>

namespace mirvel::win {

class TaskbarProgress {
 public:
  // list, when given, stands in for the shell's (a test's); the object then
  // holds a reference of its own.
  explicit TaskbarProgress(HWND window, ITaskbarList3* list = nullptr);
  ~TaskbarProgress();
  TaskbarProgress(const TaskbarProgress&) = delete;
  TaskbarProgress& operator=(const TaskbarProgress&) = delete;

  // The message the shell sends the window once its button is made, and
  // again after Explorer has started anew: the button is taken up then.
  static UINT ButtonMadeMessage();
  void ButtonMade();
  // The button's bar at percent; none: no bar, as without a run.
  void Show(std::optional<int> percent);

 private:
  void Connect();
  void Apply();

  HWND window_;
  ITaskbarList3* list_ = nullptr;
  bool tried_ = false;
  std::optional<int> shown_;
};

}  // namespace mirvel::win
