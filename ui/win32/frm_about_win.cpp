/*
 * Shows a modal About box that lives for one call of ShowAbout. The constructor creates the hidden
 * window and its controls, and Form_Load sizes, centres and titles it. ShowModal then runs a
 * message loop during which Handle sets closed_ and hides the window; the destructor destroys it.
 * closed_ is not set back, so each showing needs a new object.
 */
#include "ui/win32/frm_about_win.h"

#include "startup/win32/win_platform.h"
#include "ui/common/layout.h"
#include "ui/common/window_texts.h"
#include "ui/win32/control_ids.h"
#include "ui/win32/win_controls.h"

namespace mirvel::win {
namespace {

constexpr wchar_t kClass[] = L"MirvelAbout";

}  // namespace

FrmAboutWin::FrmAboutWin(HWND owner) : owner_(owner) {
  RegisterWindowClass(kClass, &FrmAboutWin::Proc, kLightYellow);
  // The returned handle is not kept here: this travels along as the creation parameter, and hwnd
  // has to be set from it through Proc before the call returns, since the next lines use it.
  CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, kClass, L"",
                  WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 0, owner, nullptr,
                  GetModuleHandleW(nullptr), this);
  dpi_ = Dpi(hwnd);
  // SS_REALSIZECONTROL makes the icon stretch to the control, so the place given below decides its
  // size.
  imgAbout = CreateWindowExW(0, L"STATIC", nullptr,
                             WS_CHILD | WS_VISIBLE | SS_ICON | SS_REALSIZECONTROL, 0, 0, 0, 0,
                             hwnd, reinterpret_cast<HMENU>(INT_PTR(ids::kImgAbout)),
                             GetModuleHandleW(nullptr), nullptr);
  SendMessageW(imgAbout, STM_SETICON, WPARAM(ProgramIcon()), 0);
  PlaceControl(imgAbout, layout::kAboutImage, dpi_);
  for (std::size_t i = 0; i < lblAbout.size(); ++i) {
    const layout::AboutLabel& at = layout::kAboutLabels[i];
    // The ids follow the index: label 5 gets kLblAbout0 + 5, which is 215.
    lblAbout[i] = MakeLabel(hwnd, ids::kLblAbout0 + int(i), window_texts::kAboutLabelsAtMaking[i],
                            at.align == layout::Align::kCentre, false);
    PlaceControl(lblAbout[i], at.place, dpi_);
  }
  // The default button: Enter closes the box from anywhere in it.
  cmdOK = MakeButton(hwnd, IDOK, window_texts::kAboutOk, true);
  // Comes after the last control is made, so that the font reaches all of them.
  SetFontDeep(hwnd, WindowFont(dpi_));
  Form_Load();
}

FrmAboutWin::~FrmAboutWin() {
  // Windows destroys an owned window together with its owner, so the handle may already be dead
  // here.
  if (IsWindow(hwnd)) DestroyWindow(hwnd);
}

void FrmAboutWin::Form_Load() {
  SetText(hwnd, window_texts::AboutCaption());
  MinWidth = layout::kAboutWidth;
  MinHeight = layout::kAboutHeight;
  // Sized first and moved in a second call, because centring needs the outer size the window
  // really got. The OK button is placed by that width too.
  SetWindowPos(hwnd, nullptr, 0, 0, Pixels(layout::kAboutWidth, dpi_), Pixels(MinHeight, dpi_),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT r{};
  GetWindowRect(hwnd, &r);
  const float outer_width = Twips(r.right - r.left, dpi_);
  const float top = layout::Centred(ScreenHeight(dpi_), Twips(r.bottom - r.top, dpi_));
  const float left = layout::Centred(ScreenWidth(dpi_), outer_width);
  SetWindowPos(hwnd, nullptr, Pixels(left, dpi_), Pixels(top, dpi_), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  PlaceControl(cmdOK, layout::AboutOk(outer_width), dpi_);
  SetText(lblAbout[0], window_texts::kProgramName);
  SetText(lblAbout[5], window_texts::kAboutDescription);
}

void FrmAboutWin::ShowModal() {
  ShowWindow(hwnd, SW_SHOWNORMAL);
  SetFocus(cmdOK);
  RunModal(owner_, closed_);
}

LRESULT CALLBACK FrmAboutWin::Proc(HWND window, UINT message, WPARAM w, LPARAM l) {
  FrmAboutWin* self = Owner<FrmAboutWin>(window, message, l);
  // Messages that come before an object is tied to the window take the default path.
  if (self == nullptr) return DefWindowProcW(window, message, w, l);
  return self->Handle(message, w, l);
}

LRESULT FrmAboutWin::Handle(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CTLCOLORSTATIC:
      // Transparent labels: the box's light yellow behind the text.
      SetBkMode(HDC(w), TRANSPARENT);
      SetTextColor(HDC(w), GetSysColor(COLOR_WINDOWTEXT));
      // The returned brush fills the control's background; transparent text alone would not colour
      // it.
      return LRESULT(Brush(kLightYellow));
    case WM_CTLCOLORBTN:
      return LRESULT(Brush(kLightYellow));
    case WM_COMMAND:
      // cmdOK; Esc (IDCANCEL) closes nothing.
      if (LOWORD(w) == IDOK) {
        closed_ = true;
        ShowWindow(hwnd, SW_HIDE);
      }
      return 0;
    case WM_CLOSE:
      // Handled here because the default would destroy the window; hiding it leaves that to the
      // destructor.
      closed_ = true;
      ShowWindow(hwnd, SW_HIDE);
      return 0;
  }
  return DefWindowProcW(hwnd, message, w, l);
}

void ShowAbout(HWND owner) {
  FrmAboutWin box(owner);
  box.ShowModal();
}

}  // namespace mirvel::win
