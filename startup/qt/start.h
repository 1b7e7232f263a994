// Start-up: the single-instance guard, the folders, the main window.
#pragma once

#include <string>

namespace mirvel {

// The already-running message.
std::string AlreadyRunningText();

// Refuses a second copy, sets AppPath, loads and shows the main window and
// returns; the caller then runs the event loop. A second copy says so and
// ends here.
void Main();

}  // namespace mirvel
