// The findings window's places and sizes in twips, as layout.h has the
// others'.
#pragma once

#include <cstdint>

#include "ui/common/layout.h"

namespace mirvel::layout {

// The findings window's outer size when it first opens, and the smallest
// client area it can be made.
inline constexpr std::int16_t kFindingsWidth = 9000;
inline constexpr std::int16_t kFindingsHeight = 6000;
inline constexpr std::int16_t kFindingsMinClientWidth = 5000;
inline constexpr std::int16_t kFindingsMinClientHeight = 3000;

// The list's first and last columns; the path's takes what is left.
inline constexpr float kColumnWhatWidth = 1800;
inline constexpr float kColumnReasonWidth = 3000;

struct FindingsPlaces {
  Twips lstFindings, lblStatus, cmdCopy, cmdSave, cmdClose;
};

// For a client area of the given size: the list fills it above the status
// line and the row of buttons, «Копировать» and «Сохранить…» at the left,
// «Закрыть» at the right.
FindingsPlaces ArrangeFindings(float client_width, float client_height);

}  // namespace mirvel::layout
