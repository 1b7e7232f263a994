// The run behind a window's start button, the same for every toolkit.
#pragma once

#include <string>

#include "ui/common/run_session.h"

namespace mirvel {

// ComparisonRun with its list file at list_path; when that is empty, where
// WindowListPath puts it for the two boxes, chosen at each start.
RunSession::Run WindowRun(std::string list_path);

}  // namespace mirvel
