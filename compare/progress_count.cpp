/*
 * Turns a run's progress reports into a share, a percentage, a guess of the time left and short
 * texts. Update stores the latest report, and Percent and Left both work from the share Done makes
 * of it.
 */
#include "compare/progress_count.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace mirvel {

void ProgressCount::Update(const RunProgress& progress, Clock::time_point now) {
  if (!counting_) {
    counting_ = true;
    // Set on the first report only, so time spent listing stays out of the guess in Left.
    comparing_since_ = now;
  }
  progress_ = progress;
}

double ProgressCount::Done() const {
  if (progress_.bytes_total > 0) {
    // Capped, since more bytes may be read than were counted in the total.
    return std::min(1.0, static_cast<double>(progress_.bytes_done) /
                             static_cast<double>(progress_.bytes_total));
  }
  if (progress_.files_total == 0) return 0;
  return static_cast<double>(progress_.files_done) / static_cast<double>(progress_.files_total);
}

int ProgressCount::Percent() const {
  // The cast cuts the fraction off: 0.999 shows as 99.
  return Finished() ? 100 : std::min(99, static_cast<int>(Done() * 100));
}

std::optional<std::chrono::seconds> ProgressCount::Left(Clock::time_point now) const {
  const double done = Done();
  const auto comparing = now - comparing_since_;
  if (!counting_ || Finished() || done <= 0 || comparing < kGuessAfter) return std::nullopt;
  // A quarter done after 10 s gives 10 * (0.75 / 0.25), so 30 s left.
  return std::chrono::duration_cast<std::chrono::seconds>(comparing * ((1 - done) / done));
}

ByteSize SizeOf(std::uint64_t bytes) {
  if (bytes < 1024) return {static_cast<double>(bytes), "Б", true};
  static constexpr const char* kUnits[] = {"КиБ", "МиБ", "ГиБ", "ТиБ", "ПиБ"};
  double value = static_cast<double>(bytes) / 1024;
  std::size_t unit = 0;
  for (; value >= 1024 && unit + 1 < std::size(kUnits); ++unit) value /= 1024;
  return {value, kUnits[unit], false};
}

std::string ClockText(std::chrono::seconds time) {
  const long long seconds = time.count();
  char text[32];
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
  }
  return text;
}

}  // namespace mirvel
