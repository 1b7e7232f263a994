// How the windows write a run's progress: counts and sizes as a Russian
// reader writes them, the success box's line of what was compared, and the
// main window's caption with the share done.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "compare/run.h"

namespace mirvel::progress_texts {

// A count with its thousands set apart by a space: "2 018".
std::string Count(std::uint64_t count);
// Bytes in binary units with three figures, a decimal comma: "812 Б",
// "5,04 МиБ", "50,4 МиБ", "504 МиБ".
std::string Size(std::uint64_t bytes);
// The success box's line: "Проверено файлов: 2 018, 504 МиБ."
std::string Checked(const RunProgress& progress);
// The main window's caption: the program name, with a share done
// "Мирвель — 42 %".
std::string Caption(std::optional<int> percent);

}  // namespace mirvel::progress_texts
