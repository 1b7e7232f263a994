/*
 * Turns raw run figures into display text without keeping any state: Checked builds its sentence
 * from Count and Size, while Caption needs only a percentage.
 */
#include "ui/common/progress_texts.h"

#include <cstdio>

#include "compare/progress_count.h"
#include "compare/run.h"
#include "ui/common/window_texts.h"

namespace mirvel::progress_texts {

std::string Count(std::uint64_t count) { return GroupedDigits(count); }

std::string Size(std::uint64_t bytes) {
  const ByteSize size = SizeOf(bytes);
  // Written from the integer itself, so a whole size never passes through floating-point
  // formatting.
  if (size.whole) return std::to_string(bytes) + " " + size.unit;
  const int decimals = size.value >= 100 ? 0 : size.value >= 10 ? 1 : 2;
  char number[32];
  std::snprintf(number, sizeof number, "%.*f", decimals, size.value);
  std::string text = number;
  // With no decimals there is no point to find, and a locale that already prints a comma needs no
  // change.
  if (const std::size_t point = text.find('.'); point != std::string::npos) text[point] = ',';
  return text + " " + size.unit;
}

std::string Checked(const RunProgress& progress) {
  return "Проверено файлов: " + Count(progress.files_done) + ", " + Size(progress.bytes_done) + ".";
}

std::string Caption(std::optional<int> percent) {
  std::string caption = window_texts::kProgramName;
  if (percent) caption += " — " + std::to_string(*percent) + " %";
  return caption;
}

}  // namespace mirvel::progress_texts
