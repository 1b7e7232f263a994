/*
 * Mirrors a run's share on the window's taskbar button. Show stores the share and Apply sends it
 * to the shell; ButtonMade sends the stored share again, for a button just made.
 */
#include "ui/win32/taskbar_win.h"

namespace mirvel::win {

TaskbarProgress::TaskbarProgress(HWND window, ITaskbarList3* list) : window_(window), list_(list) {
  if (list_ != nullptr) {
    list_->AddRef();
    tried_ = true;
  }
}

TaskbarProgress::~TaskbarProgress() {
  if (list_ != nullptr) list_->Release();
}

UINT TaskbarProgress::ButtonMadeMessage() {
  static const UINT message = RegisterWindowMessageW(L"TaskbarButtonCreated");
  return message;
}

void TaskbarProgress::ButtonMade() {
  // Tries again after an earlier failure, whereas Show connects only if nothing has been tried
  // yet.
  if (list_ == nullptr) Connect();
  Apply();
}

void TaskbarProgress::Show(std::optional<int> percent) {
  shown_ = percent;
  if (!tried_) Connect();
  Apply();
}

void TaskbarProgress::Connect() {
  tried_ = true;
  void* list = nullptr;
  if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                              &list))) {
    return;
  }
  list_ = static_cast<ITaskbarList3*>(list);
  // HrInit must succeed before the list is used; otherwise list_ returns to null and Apply does
  // nothing.
  if (FAILED(list_->HrInit())) {
    list_->Release();
    list_ = nullptr;
  }
}

void TaskbarProgress::Apply() {
  if (list_ == nullptr) return;
  if (!shown_) {
    list_->SetProgressState(window_, TBPF_NOPROGRESS);
    return;
  }
  list_->SetProgressState(window_, TBPF_NORMAL);
  list_->SetProgressValue(window_, ULONGLONG(*shown_), 100);
}

}  // namespace mirvel::win
