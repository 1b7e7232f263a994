// The single-instance guard: a named mutex in the user's session.
#pragma once

namespace mirvel::win {

// Creates the session's mutex and keeps it for the rest of the process's
// life. True when another copy holds it already. No guard (the mutex cannot
// be made) is no reason to refuse: the answer is then false.
bool AnotherCopyRuns();

}  // namespace mirvel::win
