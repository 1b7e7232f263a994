/*
 * Orders the Qt start-up so that nothing is set up before the instance guard has answered.
 */
#include "startup/qt/start.h"

#include "compare/list_file.h"
#include "compare/system/native_fs.h"
#include "startup/app_folder.h"
#include "startup/qt/platform.h"
#include "startup/qt/single_instance.h"
#include "ui/common/window_texts.h"
#include "ui/qt/frm_main.h"

namespace mirvel {

std::string AlreadyRunningText() { return window_texts::AlreadyRunningText(); }

void Main() {
  if (AnotherCopyRuns(InstanceLockPath())) {
    platform::MsgBox(AlreadyRunningText(), platform::kMsgPlain);
    platform::EndAtOnce();
    // Reached when a test's end hook makes EndAtOnce return; without it a second copy would go on
    // to open the window.
    return;
  }
  SetUpFolders();
  native::OnEndingSignals(EndListBeingWritten);
  auto* main_window = new FrmMain;
  main_window->setAttribute(Qt::WA_DeleteOnClose);
  platform::ShowModeless(main_window);
}

}  // namespace mirvel
