// How a run's progress is counted for whoever shows it, mirvel-check's
// progress line and the windows alike: the share done, the time left, and
// byte counts in binary units.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "compare/run.h"

namespace mirvel {

class ProgressCount {
 public:
  using Clock = std::chrono::steady_clock;
  // The time left is guessed once the comparison has run this long.
  static constexpr auto kGuessAfter = std::chrono::seconds(1);

  // Where the run stands at now. The first call, which the run makes once
  // the listing is done, starts the comparison's clock.
  void Update(const RunProgress& progress, Clock::time_point now = Clock::now());
  // Whether the listing is done: Progress holds the totals.
  bool Counting() const { return counting_; }
  const RunProgress& Progress() const { return progress_; }
  // The share of the work done, from 0 to 1: by bytes when there are any,
  // else by files.
  double Done() const;
  // Every listed file compared.
  bool Finished() const { return counting_ && progress_.files_done == progress_.files_total; }
  // The share in whole percent: 100 once finished, else 99 at most.
  int Percent() const;
  // The time left at now, guessed from the time the comparison has taken;
  // none before kGuessAfter, with nothing done, or once finished.
  std::optional<std::chrono::seconds> Left(Clock::time_point now = Clock::now()) const;

 private:
  bool counting_ = false;
  RunProgress progress_;
  Clock::time_point comparing_since_{};
};

// A count of bytes in binary units: below 1024 in bytes ("Б", value whole),
// else in the largest of "КиБ" to "ПиБ" that keeps value at 1 or more.
struct ByteSize {
  double value = 0;
  const char* unit = "Б";
  bool whole = true;  // in bytes
};
ByteSize SizeOf(std::uint64_t bytes);

// A time as "m:ss", from an hour on "h:mm:ss".
std::string ClockText(std::chrono::seconds time);

}  // namespace mirvel
