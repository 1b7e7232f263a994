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
inline constexpr std::int16_t kFindingsMinClientWidth = 8500;
inline constexpr std::int16_t kFindingsMinClientHeight = 3000;

// The list's columns at their narrowest, and the room a cell leaves beside
// its text.
inline constexpr float kColumnWhatWidth = 1800;
inline constexpr float kColumnPathWidth = 1200;
inline constexpr float kColumnReasonWidth = 3000;
inline constexpr float kCellPadding = 240;

struct FindingsColumns {
  float what, path, reason;
};

struct FindingsPlaces {
  Twips lstFindings, lblStatus, chkExtras, cmdCopy, cmdSave, cmdRecheck, prgCheck, cmdClose;
};

// For a client area of the given size: the list fills it above the status
// line (two lines high), the check box and the row of buttons: «Копировать»,
// «Сохранить…» and «Проверить снова» at the left, «Закрыть» at the right,
// and the progress bar between them.
FindingsPlaces ArrangeFindings(float client_width, float client_height);

// The columns of a list whose inside is list_width wide, for the widest text
// of each column, its title's included: each column takes its widest text,
// and the reason's what the others leave as well. Rows wider than the list
// scroll.
FindingsColumns ArrangeColumns(float list_width, float widest_what, float widest_path,
                               float widest_reason);

}  // namespace mirvel::layout
