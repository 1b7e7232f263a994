// Start-up of mirvel.exe: the single-instance guard, the folders, the main
// window, then the message loop.
#include <windows.h>

#include <objbase.h>

#include "startup/app_folder.h"
#include "startup/win32/win_instance.h"
#include "startup/win32/win_platform.h"
#include "ui/common/window_texts.h"
#include "ui/win32/frm_main_win.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  using namespace mirvel;
  if (win::AnotherCopyRuns()) {
    win::MsgBox(window_texts::AlreadyRunningText(), win::kMsgPlain);
    return 0;
  }
  SetUpFolders();
  // The shell's calls (a folder shown with its file selected, the taskbar
  // button's progress) want COM on the window's thread.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  // Lives until the process ends.
  auto* main_window = new win::FrmMainWin;
  main_window->Show();
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) win::Dispatch(message);
  return 0;
}
