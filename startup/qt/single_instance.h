// The single-instance guard: a lock the system drops however a copy ends.
#pragma once

#include <string>

namespace mirvel {

// The lock file of this user's session: in $XDG_RUNTIME_DIR when that is a
// directory, else in /tmp, named with the user id.
std::string InstanceLockPath();

// Takes the lock at lock_path for the rest of the process's life. True when
// another process holds it, that is when another copy runs. When the lock
// cannot be made at all the answer is false: no guard is no reason to refuse.
bool AnotherCopyRuns(const std::string& lock_path);

}  // namespace mirvel
