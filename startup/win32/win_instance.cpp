#include "startup/win32/win_instance.h"

#include <windows.h>

namespace mirvel::win {

bool AnotherCopyRuns() {
  // Never closed: the system drops it however the process ends.
  const HANDLE mutex = CreateMutexW(nullptr, FALSE, L"Local\\Mirvel.SingleInstance");
  return mutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS;
}

}  // namespace mirvel::win
