// The run behind a window's start button, the same for every toolkit.
#pragma once

#include <string>
#include <system_error>

#include "ui/common/run_session.h"

namespace mirvel {

// ComparisonRun with its list file at list_path; when that is empty, where
// WindowListPath puts it for the two boxes, chosen at each start. options:
// what the run also does («Различия» asks for the extras).
RunSession::Run WindowRun(std::string list_path, RunOptions options = {});

// The box of a start refused because a box's text names no folder (an edit
// box holding a lone surrogate, which no UTF-8 can name), in the form of the
// run's own: what, the system's reason, and that nothing was compared.
std::string UnnamedFolderText(bool control, const std::error_code& why);

}  // namespace mirvel
