/*
 * Keeps no state between calls: each answer follows from the arguments alone, and the caller
 * carries it out.
 */
#include "ui/common/main_window.h"

namespace mirvel::main_window {

ResizeStep ResizeFor(State state, Size outer, Size minimum) {
  if (state == State::kMinimized) return {};
  ResizeStep step{true, std::nullopt};
  if (state == State::kNormal && (outer.width < minimum.width || outer.height < minimum.height)) {
    // Each dimension is raised on its own: 700 by 400 against a minimum of 680 by 500 gives 700 by
    // 500.
    step.outer = Size{outer.width < minimum.width ? minimum.width : outer.width,
                      outer.height < minimum.height ? minimum.height : outer.height};
  }
  return step;
}

Answer AnswerTo(Request request, bool running) {
  switch (request) {
    case Request::kExit:
      return Answer::kEndAtOnce;
    case Request::kClose:
      return running ? Answer::kEndAtOnce : Answer::kDo;
    case Request::kStart:
    case Request::kPick:
    case Request::kAbout:
    case Request::kEdit:
      // No default case, so a new request not listed here is also refused during a run.
      break;
  }
  return running ? Answer::kRefuse : Answer::kDo;
}

}  // namespace mirvel::main_window
