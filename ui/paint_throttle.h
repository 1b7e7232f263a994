// Paints at most once per display frame; a paint asked for sooner is owed
// and paid as soon as a frame has passed.
#pragma once

#include <chrono>
#include <functional>

namespace mirvel {

class PaintThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = Clock::time_point (*)();
  static constexpr std::chrono::milliseconds kFrame{16};

  explicit PaintThrottle(std::function<void()> paint, Now now = &Clock::now);

  // A paint is wanted: done now when the last one is a frame old, else owed.
  void Request();
  // Pays an owed paint once a frame has passed since the last one.
  void Pulse();
  // Pays an owed paint now.
  void Settle();
  bool owed() const { return owed_; }

 private:
  void Paint(Clock::time_point at);

  std::function<void()> paint_;
  Now now_;
  Clock::time_point last_{};
  bool painted_ = false;
  bool owed_ = false;
};

}  // namespace mirvel
