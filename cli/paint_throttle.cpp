/*
 * Limits repaints by time: Request paints or leaves a debt, Pulse settles it, and both record the
 * outcome through Paint.
 */
#include "cli/paint_throttle.h"

#include <utility>

namespace mirvel {

PaintThrottle::PaintThrottle(std::function<void()> paint, Clock::duration interval, Now now)
    : paint_(std::move(paint)), interval_(interval), now_(now) {}

void PaintThrottle::Request() {
  const Clock::time_point at = now_();
  if (!painted_ || at - last_ >= interval_) {
    Paint(at);
  } else {
    owed_ = true;
  }
}

void PaintThrottle::Pulse() {
  if (!owed_) return;
  // A debt arises only after a first paint, so last_ is a real time here.
  const Clock::time_point at = now_();
  if (at - last_ >= interval_) Paint(at);
}

void PaintThrottle::Paint(Clock::time_point at) {
  paint_();
  // The time read before painting, so a slow paint counts towards the interval.
  last_ = at;
  painted_ = true;
  owed_ = false;
}

}  // namespace mirvel
