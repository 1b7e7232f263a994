// The control ids of the windows, for their handlers and for tools that
// look at a running window.
#pragma once

namespace mirvel::win::ids {

enum : int {
  // frmMain
  kFraMain = 100, kCmdInp, kTxtInp, kCmdOut, kTxtOut, kCmdStart, kCmdAbout, kCmdExit, kLblMsg,
  kCmdAll,
  // frmAbout (its cmdOK is IDOK, the default button)
  kImgAbout = 200, kLblAbout0 = 210,
  // frmDir
  kDrvBox = 300, kDirBox, kDirOk, kDirCancel,
  // frmFindings (its cmdClose is IDCANCEL, which Esc presses)
  kLstFindings = 400, kLblStatus, kCmdCopy, kCmdSave,
  kChkExtras = 420, kPrgCheck, kCmdRecheck,
};

}  // namespace mirvel::win::ids
