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
// At its narrowest the row of buttons leaves the progress bar a button's width.
inline constexpr std::int16_t kFindingsMinClientWidth = 6500;
inline constexpr std::int16_t kFindingsMinClientHeight = 3000;

// The list's first and last columns; the path's takes what is left.
inline constexpr float kColumnWhatWidth = 1800;
inline constexpr float kColumnReasonWidth = 3000;

struct FindingsPlaces {
  Twips lstFindings, lblStatus, chkExtras, cmdCopy, cmdSave, prgCheck, cmdClose;
};

// For a client area of the given size: the list fills it above the status
// line (two lines high), the check box and the row of buttons: «Копировать»
// and «Сохранить…» at the left, «Закрыть» at the right, and the progress
// bar between them.
FindingsPlaces ArrangeFindings(float client_width, float client_height);

}  // namespace mirvel::layout
