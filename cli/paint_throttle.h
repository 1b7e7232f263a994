// Paints at most once per interval; a paint asked for sooner is owed and
// paid as soon as the interval has passed. The check's host uses it for the
// progress line, which the run asks to repaint for every pair.
#pragma once

#include <chrono>
#include <functional>

namespace mirvel {

class PaintThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = Clock::time_point (*)();

  PaintThrottle(std::function<void()> paint, Clock::duration interval, Now now = &Clock::now);

  // A paint is wanted: done now when the last one is an interval old, else owed.
  void Request();
  // Pays an owed paint once the interval has passed since the last one.
  void Pulse();

 private:
  void Paint(Clock::time_point at);

  std::function<void()> paint_;
  Clock::duration interval_;
  Now now_;
  Clock::time_point last_{};
  bool painted_ = false;
  bool owed_ = false;
};

}  // namespace mirvel
