/*
 * Shows the findings of a check in a resizable window with a three-column list, a status line, a
 * progress bar and buttons. The window passes requests to run_, handing itself over as the view,
 * and run_'s results come back through the Show methods. A frame timer drives this while a check
 * is active: each tick calls run_.Frame, and the timer ends once run_ is no longer active. Each
 * list item carries its model row in lParam, so sorting, tooltips, menus and updates work however
 * the items are ordered. Closing only hides the window, and Open can show it again.
 */
#include "ui/win32/frm_findings_win.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>
#include <windowsx.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "compare/system/windows_text.h"
#include "startup/win32/win_platform.h"
#include "ui/common/findings_layout.h"
#include "ui/common/findings_texts.h"
#include "ui/win32/control_ids.h"
#include "ui/win32/win_controls.h"

namespace mirvel::win {
namespace {

namespace text = findings_texts;
constexpr wchar_t kClass[] = L"MirvelFindings";
// WS_CLIPCHILDREN keeps the window's own background painting off the controls, which would
// otherwise flicker as they are resized.
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT;
// The timer that takes the check's changes, once a display frame.
constexpr UINT_PTR kFrameTimer = 1;

std::wstring Wide(const std::string& utf8) {
  std::wstring wide;
  native::win::Wide(utf8, wide);
  return wide;
}

// How wide text shows in the window's font at dpi, in pixels.
int TextWidth(HWND control, const std::wstring& text, int dpi) {
  const HDC dc = GetDC(control);
  // The previous font goes back before the release, since a device context must not be given up
  // with a font of ours still selected.
  const HGDIOBJ was = SelectObject(dc, WindowFont(dpi));
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
  SelectObject(dc, was);
  ReleaseDC(control, dc);
  return int(size.cx);
}

// The context menu's items.
enum MenuItem : UINT { kOpenInCopy = 1, kOpenInControl, kCopyPath };

// The list's sort: each item's lParam is its row in the model.
int CALLBACK CompareRows(LPARAM a, LPARAM b, LPARAM model) {
  // Before only answers yes or no, so it is asked both ways to get the three results the list view
  // expects. If row 4 comes before row 9, the result for (4, 9) is -1 and for (9, 4) it is 1; when
  // neither comes first it is 0.
  const auto& rows = *reinterpret_cast<const FindingsModel*>(model);
  if (rows.Before(std::size_t(a), std::size_t(b))) return -1;
  return rows.Before(std::size_t(b), std::size_t(a)) ? 1 : 0;
}

// Shows open's folder in Explorer, with its item selected when there is
// one. The paths go to the shell as item identifiers, never on a command
// line. False when nothing could show it, a folder not there included.
bool ShowInExplorer(HWND owner, const FolderToOpen& open) {
  // Checked up front, so that a missing folder, or a file where the folder should be, gives false
  // before the shell is asked for anything.
  const DWORD folder = GetFileAttributesW(Wide(open.folder).c_str());
  if (folder == INVALID_FILE_ATTRIBUTES || (folder & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
  if (!open.item.empty()) {
    if (PIDLIST_ABSOLUTE item = ILCreateFromPathW(Wide(open.item).c_str())) {
      // With a count of zero, the identifier list itself names the item to select, and the shell
      // opens the folder that holds it.
      const HRESULT shown = SHOpenFolderAndSelectItems(item, 0, nullptr, 0);
      ILFree(item);
      if (SUCCEEDED(shown)) return true;
    }
  }
  // Reached when there is no item, when the item has no identifier list, or when selecting it
  // failed: the folder then opens without a selection. ShellExecuteW reports success with a value
  // above 32.
  return INT_PTR(ShellExecuteW(owner, L"explore", Wide(open.folder).c_str(), nullptr, nullptr,
                               SW_SHOWNORMAL)) > 32;
}

}  // namespace

// Builds the window hidden, with all its controls; no check starts until Open. The creation order
// of the controls is also their tab order, so a new control belongs at its place in that order.
FrmFindingsWin::FrmFindingsWin(HWND owner, RunSession& session, std::string list_path)
    : run_(session, std::move(list_path)) {
  RegisterWindowClass(kClass, &FrmFindingsWin::Proc, kLightGrey, ProgramIcon());
  // The object goes along as the creation parameter, from which Proc finds it. Messages that
  // arrive before cmdClose is made get default handling.
  CreateWindowExW(kExStyle, kClass, L"", kStyle, 0, 0, 0, 0, owner, nullptr,
                  GetModuleHandleW(nullptr), this);
  dpi_ = Dpi(hwnd);
  // Made in the tab order.
  const INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_LISTVIEW_CLASSES};
  // Registers the list view's window class, without which creating the list below could fail.
  InitCommonControlsEx(&classes);
  lstFindings = CreateWindowExW(
      0, WC_LISTVIEWW, L"",
      WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL |
          LVS_SHOWSELALWAYS,
      0, 0, 0, 0, hwnd, reinterpret_cast<HMENU>(INT_PTR(ids::kLstFindings)),
      GetModuleHandleW(nullptr), nullptr);
  ListView_SetExtendedListViewStyle(lstFindings, LVS_EX_FULLROWSELECT);
  // A tooltip over the cell under the pointer, which the list's own moves
  // keep on that cell.
  tipCell = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                            WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0, 0, 0, hwnd, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  // The tool starts with an empty rectangle and empty text, so no tooltip shows until
  // lstFindings_MouseMove gives it a cell. TTF_SUBCLASS lets the tooltip see the list's mouse
  // messages by itself.
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  tool.uFlags = TTF_SUBCLASS;
  tool.hwnd = lstFindings;
  tool.lpszText = const_cast<wchar_t*>(L"");
  SendMessageW(tipCell, TTM_ADDTOOLW, 0, LPARAM(&tool));
  // Setting a maximum width turns on line wrapping, so a very long path breaks into lines instead
  // of running off the screen.
  SendMessageW(tipCell, TTM_SETMAXTIPWIDTH, 0, GetSystemMetrics(SM_CXSCREEN));
  SetWindowSubclass(lstFindings, &FrmFindingsWin::ListProc, 0, DWORD_PTR(this));
  int column = 0;
  for (const char* title : {text::kColumnWhat, text::kColumnPath, text::kColumnReason}) {
    std::wstring wide = Wide(title);
    // No width is given here; ArrangeColumns sets it once the controls have their places.
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT | LVCF_SUBITEM;
    c.pszText = wide.data();
    c.iSubItem = column;
    ListView_InsertColumn(lstFindings, column++, &c);
  }
  lblStatus = MakeLabel(hwnd, ids::kLblStatus, "", false, false);
  chkExtras = MakeCheckBox(hwnd, ids::kChkExtras, text::kShowExtras);
  cmdCopy = MakeButton(hwnd, ids::kCmdCopy, text::kCopy);
  cmdSave = MakeButton(hwnd, ids::kCmdSave, text::kSave);
  cmdRecheck = MakeButton(hwnd, ids::kCmdRecheck, text::kRecheck);
  // Stays disabled until ShowRecheckable(true) enables it.
  EnableWindow(cmdRecheck, FALSE);
  prgCheck = MakeProgressBar(hwnd, ids::kPrgCheck);
  ShowWindow(prgCheck, SW_HIDE);
  // IDCANCEL: Esc presses it.
  cmdClose = MakeButton(hwnd, IDCANCEL, text::kClose);
  SetFontDeep(hwnd, WindowFont(dpi_));
  Form_Load();
}

// An owned window is destroyed together with its owner, so the handle may already be dead here.
FrmFindingsWin::~FrmFindingsWin() {
  if (IsWindow(hwnd)) DestroyWindow(hwnd);
}

// Sizes the window first and centres it second. The outer size is read back in between because the
// minimum set in WM_GETMINMAXINFO may have made the window larger than requested.
void FrmFindingsWin::Form_Load() {
  SetText(hwnd, text::kCaption);
  SetWindowPos(hwnd, nullptr, 0, 0, Pixels(layout::kFindingsWidth, dpi_),
               Pixels(layout::kFindingsHeight, dpi_), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT r{};
  GetWindowRect(hwnd, &r);
  const float left = layout::Centred(ScreenWidth(dpi_), Twips(r.right - r.left, dpi_));
  const float top = layout::Centred(ScreenHeight(dpi_), Twips(r.bottom - r.top, dpi_));
  SetWindowPos(hwnd, nullptr, Pixels(left, dpi_), Pixels(top, dpi_), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ArrangeControls();
}

// The places are worked out in twips from the client area and turned back into pixels for each
// control. The columns come last, since they depend on the list's new width.
void FrmFindingsWin::ArrangeControls() {
  RECT client{};
  GetClientRect(hwnd, &client);
  const layout::FindingsPlaces p =
      layout::ArrangeFindings(Twips(client.right, dpi_), Twips(client.bottom, dpi_));
  const std::pair<HWND, const layout::Twips&> places[] = {{lstFindings, p.lstFindings},
                                                          {lblStatus, p.lblStatus},
                                                          {chkExtras, p.chkExtras},
                                                          {cmdCopy, p.cmdCopy},
                                                          {cmdSave, p.cmdSave},
                                                          {cmdRecheck, p.cmdRecheck},
                                                          {prgCheck, p.prgCheck},
                                                          {cmdClose, p.cmdClose}};
  for (const auto& [control, place] : places) PlaceControl(control, place, dpi_);
  ArrangeColumns();
}

// Gives each column's needed width to the layout, which divides the list's width among them. The
// need is the wider of the title and the widest cell seen so far: a 300-pixel cell under a title
// needing 120 counts as 300.
void FrmFindingsWin::ArrangeColumns() {
  int widest[3];
  for (int column = 0; column < 3; ++column) {
    wchar_t title[64] = {};
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT;
    c.pszText = title;
    c.cchTextMax = 64;
    ListView_GetColumn(lstFindings, column, &c);
    // The title's arrow takes about a character's room beside it.
    widest[column] = std::max(widest_[column], TextWidth(lstFindings, title + std::wstring(L"MM"), dpi_));
  }
  // The client area leaves out a vertical scroll bar, so the widths must be worked out again when
  // rows are added, as ShowRows does.
  RECT inside{};
  GetClientRect(lstFindings, &inside);
  const layout::FindingsColumns c =
      layout::ArrangeColumns(Twips(inside.right, dpi_), Twips(widest[0], dpi_),
                             Twips(widest[1], dpi_), Twips(widest[2], dpi_));
  ListView_SetColumnWidth(lstFindings, 0, Pixels(c.what, dpi_));
  ListView_SetColumnWidth(lstFindings, 1, Pixels(c.path, dpi_));
  ListView_SetColumnWidth(lstFindings, 2, Pixels(c.reason, dpi_));
}

// Starts a check of the two directories and brings the window to the front. When run_ refuses to
// start, the result is false, and neither the timer nor the window's visibility is touched.
bool FrmFindingsWin::Open(const std::string& control_text, const std::string& controlled_text) {
  if (!run_.Start(control_text, controlled_text, *this)) return false;
  SetTimer(hwnd, kFrameTimer, UINT(RunSession::kFrame.count()), nullptr);
  ShowWindow(hwnd, SW_SHOWNORMAL);
  SetForegroundWindow(hwnd);
  SetFocus(lstFindings);
  return true;
}

// Stops the timer and the run, then hides the window. Nothing is destroyed, so the control handles
// stay valid for the next Open.
void FrmFindingsWin::Close() {
  KillTimer(hwnd, kFrameTimer);
  run_.Stop(*this);
  ShowWindow(hwnd, SW_HIDE);
}

LRESULT CALLBACK FrmFindingsWin::Proc(HWND window, UINT message, WPARAM w, LPARAM l) {
  FrmFindingsWin* self = Owner<FrmFindingsWin>(window, message, l);
  // cmdClose is the last control made, so a non-null handle means that all of them exist. Before
  // that, Handle could arrange or read controls that are still null.
  if (self == nullptr || self->cmdClose == nullptr) return DefWindowProcW(window, message, w, l);
  return self->Handle(message, w, l);
}

LRESULT FrmFindingsWin::Handle(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_GETMINMAXINFO: {
      // The layout gives the smallest client area, but Windows wants the outer size, so the frame
      // and title bar are added.
      const RECT outer =
          OuterForClient(Pixels(layout::kFindingsMinClientWidth, dpi_),
                         Pixels(layout::kFindingsMinClientHeight, dpi_), kStyle, kExStyle, dpi_);
      reinterpret_cast<MINMAXINFO*>(l)->ptMinTrackSize = {outer.right - outer.left,
                                                          outer.bottom - outer.top};
      return 0;
    }
    case WM_SIZE:
      // A minimized window has no useful client area to arrange controls in.
      if (w != SIZE_MINIMIZED) ArrangeControls();
      return 0;
    case WM_CTLCOLORSTATIC:
      // Text is drawn without a background of its own, so the grey brush returned here shows
      // behind it.
      SetBkMode(HDC(w), TRANSPARENT);
      SetTextColor(HDC(w), GetSysColor(COLOR_WINDOWTEXT));
      return LRESULT(Brush(kLightGrey));
    case WM_CTLCOLORBTN: return LRESULT(Brush(kLightGrey));
    case WM_NOTIFY: {
      auto* note = reinterpret_cast<NMHDR*>(l);
      if (note->hwndFrom == lstFindings) return lstFindings_Notify(note);
      break;
    }
    case WM_CONTEXTMENU:
      if (HWND(w) == lstFindings) {
        lstFindings_ContextMenu(l);
        return 0;
      }
      break;
    case WM_COMMAND:
      // BN_CLICKED is zero, which is also the code that the dialog keys send for Enter and Esc, so
      // both pass this test.
      if (HIWORD(w) != BN_CLICKED) break;
      switch (LOWORD(w)) {
        // Enter, which the dialog keys make IDOK: on the list, its row's folder.
        case IDOK:
          if (GetFocus() == lstFindings) lstFindings_DblClick();
          return 0;
        case ids::kCmdCopy: cmdCopy_Click(); return 0;
        case ids::kCmdSave: cmdSave_Click(); return 0;
        case ids::kCmdRecheck: cmdRecheck_Click(); return 0;
        case ids::kChkExtras:
          run_.ShowExtras(SendMessageW(chkExtras, BM_GETCHECK, 0, 0) == BST_CHECKED, *this);
          return 0;
        case IDCANCEL: Close(); return 0;
      }
      return 0;
    case WM_TIMER:
      if (w == kFrameTimer) {
        run_.Frame(*this);
        // Asked after Frame, so the tick in which the check ends still shows its last changes
        // before the timer stops.
        if (!run_.Active()) KillTimer(hwnd, kFrameTimer);
      }
      return 0;
    case WM_CLOSE: Close(); return 0;
  }
  return DefWindowProcW(hwnd, message, w, l);
}

// Brings the list up to date with rows from the model. Rows numbered below shown.from are already
// in the list and are rewritten in place; the others are added at the end. With from at 3, row 1
// is looked up and changed, while row 3 becomes a new item. A from of 0 means starting over: the
// items and the measured widths are cleared first.
void FrmFindingsWin::ShowRows(const ShownRows& shown) {
  const FindingsModel& model = run_.Model();
  if (shown.from == 0) {
    ListView_DeleteAllItems(lstFindings);
    std::fill(std::begin(widest_), std::end(widest_), 0);
  }
  for (const ShownRow& row : shown.rows) {
    int item = -1;
    if (row.row < shown.from) {
      LVFINDINFOW find{};
      // Searched by lParam because sorting moves items, so an item's position says nothing about
      // its model row.
      find.flags = LVFI_PARAM;
      find.lParam = LPARAM(row.row);
      item = ListView_FindItem(lstFindings, -1, &find);
    } else {
      LVITEMW added{};
      added.mask = LVIF_PARAM;
      added.iItem = ListView_GetItemCount(lstFindings);
      added.lParam = LPARAM(row.row);
      item = ListView_InsertItem(lstFindings, &added);
    }
    // A row that the list does not hold, or that could not be added, is skipped.
    if (item < 0) continue;
    int column = 0;
    for (const std::string& cell : row.cells) {
      std::wstring wide = ScreenText(cell);
      ListView_SetItemText(lstFindings, item, column, wide.data());
      // The measured width only grows until the next full rebuild, so a column does not shrink
      // when a cell's text gets shorter.
      widest_[column] = std::max(widest_[column], TextWidth(lstFindings, wide, dpi_));
      ++column;
    }
  }
  // New items were added at the end and changed cells may sort differently, so an active sort is
  // applied again. After a rebuild this runs even without a sort, to bring the header arrows up to
  // date.
  if (model.SortColumn() != FindingsModel::kNoColumn || shown.from == 0) SortRows();
  // Enter, double-click and the context menu act on the focused item, so a filled list always gets
  // one.
  if (ListView_GetNextItem(lstFindings, -1, LVNI_FOCUSED) < 0 &&
      ListView_GetItemCount(lstFindings) > 0) {
    ListView_SetItemState(lstFindings, 0, LVIS_FOCUSED | LVIS_SELECTED,
                          LVIS_FOCUSED | LVIS_SELECTED);
  }
  ArrangeColumns();
}

// Applies the model's sort to the list, moves the arrow to the sorted column's title and keeps the
// focused row in view. Without a sort column the items stay where they are.
void FrmFindingsWin::SortRows() {
  const FindingsModel& model = run_.Model();
  tip_item_ = tip_column_ = -1;  // another cell may stand under the pointer
  if (model.SortColumn() != FindingsModel::kNoColumn) {
    ListView_SortItems(lstFindings, CompareRows, LPARAM(&model));
  }
  const HWND header = ListView_GetHeader(lstFindings);
  for (int column = 0; column < 3; ++column) {
    HDITEMW title{};
    title.mask = HDI_FORMAT;
    // The format is read first so that only the arrow bits change and the title's alignment and
    // other flags survive.
    Header_GetItem(header, column, &title);
    title.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
    if (column == model.SortColumn()) title.fmt |= model.Descending() ? HDF_SORTDOWN : HDF_SORTUP;
    Header_SetItem(header, column, &title);
  }
  const int focused = ListView_GetNextItem(lstFindings, -1, LVNI_FOCUSED);
  if (focused >= 0) ListView_EnsureVisible(lstFindings, focused, FALSE);
}

void FrmFindingsWin::lstFindings_HeaderClick(int column) {
  // The list's column numbers are used directly as FindingsModel::Column values, so both must keep
  // the same order.
  run_.SortBy(FindingsModel::Column(column));
  SortRows();
}

LRESULT CALLBACK FrmFindingsWin::ListProc(HWND list, UINT message, WPARAM w, LPARAM l, UINT_PTR,
                                          DWORD_PTR self) {
  // Only watches mouse moves; each message still goes on to the list, which needs it for its own
  // work.
  if (message == WM_MOUSEMOVE) {
    reinterpret_cast<FrmFindingsWin*>(self)->lstFindings_MouseMove(
        {GET_X_LPARAM(l), GET_Y_LPARAM(l)});
  }
  return DefSubclassProc(list, message, w, l);
}

// The tooltip follows the cell under the pointer and shows its text whole
// when its column is too narrow for it; else it shows nothing.
void FrmFindingsWin::lstFindings_MouseMove(POINT at) {
  LVHITTESTINFO hit{};
  hit.pt = at;
  // Off the cells both numbers become -1, the same pair that SortRows stores, so leaving the cells
  // counts as one change and clears the tooltip.
  if (ListView_SubItemHitTest(lstFindings, &hit) < 0) hit.iItem = hit.iSubItem = -1;
  // Moves within one cell end here; otherwise the tooltip would be set again at every move.
  if (hit.iItem == tip_item_ && hit.iSubItem == tip_column_) return;
  tip_item_ = hit.iItem;
  tip_column_ = hit.iSubItem;
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  // Together with the id left at zero, this names the tool added in the constructor.
  tool.hwnd = lstFindings;
  std::wstring whole;
  if (hit.iItem >= 0) {
    // LVIR_LABEL matters for the first column, where the full bounds would cover the whole row
    // instead of one cell.
    ListView_GetSubItemRect(lstFindings, hit.iItem, hit.iSubItem, LVIR_LABEL, &tool.rect);
    wchar_t cell[2048] = {};
    ListView_GetItemText(lstFindings, hit.iItem, hit.iSubItem, cell, 2048);
    // Half the cell padding is counted with the text. If that half is 6 pixels, a text of 196
    // needs 202 and gets a tooltip in a cell 200 wide, while one of 190 does not.
    if (TextWidth(lstFindings, cell, dpi_) + Pixels(layout::kCellPadding, dpi_) / 2 >
        tool.rect.right - tool.rect.left) {
      whole = cell;
    }
  }
  SendMessageW(tipCell, TTM_NEWTOOLRECTW, 0, LPARAM(&tool));
  // An empty text keeps the tooltip from showing, which is how a cell that fits, or no cell at
  // all, is handled.
  tool.lpszText = whole.data();
  SendMessageW(tipCell, TTM_UPDATETIPTEXTW, 0, LPARAM(&tool));
}

// Gives the focused item's model row, not its place in the list, or -1 when no item has the focus.
// After a sort, the item at the top may well carry row 7.
int FrmFindingsWin::CurrentRow() const {
  const int item = ListView_GetNextItem(lstFindings, -1, LVNI_FOCUSED);
  if (item < 0) return -1;
  LVITEMW row{};
  row.mask = LVIF_PARAM;
  row.iItem = item;
  ListView_GetItem(lstFindings, &row);
  return int(row.lParam);
}

LRESULT FrmFindingsWin::lstFindings_Notify(NMHDR* note) {
  switch (note->code) {
    case NM_DBLCLK:
      // A double-click on the empty part of the list comes with item -1 and must not open the
      // focused row.
      if (reinterpret_cast<NMITEMACTIVATE*>(note)->iItem >= 0) lstFindings_DblClick();
      return 0;
    case NM_RETURN: lstFindings_DblClick(); return 0;
    case LVN_COLUMNCLICK:
      lstFindings_HeaderClick(reinterpret_cast<NMLISTVIEW*>(note)->iSubItem);
      return 0;
  }
  return 0;
}

void FrmFindingsWin::ShowStatus(const std::string& status) { SetText(lblStatus, status); }

void FrmFindingsWin::ShowShare(std::optional<int> percent) {
  // The position is set before the bar appears, so it does not come up with an old share. No value
  // hides the bar.
  if (percent) SendMessageW(prgCheck, PBM_SETPOS, WPARAM(*percent), 0);
  ShowWindow(prgCheck, percent ? SW_SHOWNA : SW_HIDE);
}

// The focus, when on the button, goes to the list first: a disabled
// control would keep it, and the keys with it.
void FrmFindingsWin::ShowRecheckable(bool can) {
  if (!can && GetFocus() == cmdRecheck) SetFocus(lstFindings);
  EnableWindow(cmdRecheck, can ? TRUE : FALSE);
}

void FrmFindingsWin::cmdRecheck_Click() {
  // The timer was stopped when the last check ended, so a new check needs it started again. If
  // Recheck does not start one, no timer is set.
  if (run_.Recheck(*this)) SetTimer(hwnd, kFrameTimer, UINT(RunSession::kFrame.count()), nullptr);
}

// Over the main window: its class answers WM_SETCURSOR from WaitPointer;
// «Различия» keeps the arrow.
void FrmFindingsWin::ShowWaitPointer(bool wait) { SetWaitPointer(wait); }

void FrmFindingsWin::ShowMessage(const std::string& message) {
  MsgBox(message, kMsgExclamation, hwnd);
}

void FrmFindingsWin::cmdCopy_Click() { CopyText(run_.Model().Records()); }

void FrmFindingsWin::CopyText(const std::string& text) {
  // Puts text on the clipboard as UTF-16. When another program holds the clipboard open, nothing
  // is changed.
  const std::wstring records = Wide(text);
  if (!OpenClipboard(hwnd)) return;
  // Besides clearing the old content, this makes the window the clipboard's owner, which must
  // happen before data is set.
  EmptyClipboard();
  // One more character for the closing zero: three characters take (3 + 1) * 2 = 8 bytes.
  const std::size_t bytes = (records.size() + 1) * sizeof(wchar_t);
  if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
    std::memcpy(GlobalLock(memory), records.c_str(), bytes);
    GlobalUnlock(memory);
    // On success the memory belongs to the system and must not be freed here; only a refused block
    // is still ours.
    if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) GlobalFree(memory);
  }
  CloseClipboard();
}

void FrmFindingsWin::cmdSave_Click() {
  std::wstring file = Wide(text::kSaveName);
  // The same buffer carries the suggested name in and the chosen path out, so it is padded with
  // zeros to make room for a long path.
  file.resize(32768, L'\0');
  // The filter is a list of zero-ended pairs, a label and its pattern, closed by one more zero.
  // The last of these is the terminator that c_str() supplies.
  const std::wstring filter = Wide(text::kSaveFilter) + L" (*.txt)" + L'\0' + L"*.txt" + L'\0';
  std::wstring title = Wide(text::kSave);
  // The title reuses the button's text, where an ampersand marks the access key; a title bar would
  // show it as a character.
  std::erase(title, L'&');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = hwnd;
  dialog.lpstrFilter = filter.c_str();
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = DWORD(file.size());
  dialog.lpstrTitle = title.c_str();
  const std::wstring documents = Wide(DocumentsFolder());
  if (!documents.empty()) dialog.lpstrInitialDir = documents.c_str();
  dialog.lpstrDefExt = L"txt";
  // OFN_NOCHANGEDIR keeps the process's current directory as it was; the directory picker starts
  // from it when nothing is remembered.
  dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_EXPLORER;
  if (!GetSaveFileNameW(&dialog)) return;
  std::string path;
  // Converting from c_str() stops at the first zero and so leaves out the buffer's padding.
  if (native::win::Utf8(file.c_str(), path)) return;
  if (const std::error_code error = run_.Model().Save(path)) {
    MsgBox(std::string(text::kNotSaved) + "\n" + path + "\n" + error.message(), kMsgExclamation,
           hwnd);
  }
}

void FrmFindingsWin::Open(const FolderToOpen& open) {
  if (!ShowInExplorer(hwnd, open)) {
    MsgBox(std::string(text::kNoFolderOpener) + "\n" + open.folder, kMsgExclamation, hwnd);
  }
}

void FrmFindingsWin::lstFindings_DblClick() {
  const int row = CurrentRow();
  if (row >= 0) Open(run_.Model().InCopy(std::size_t(row)));
}

// At the pointer, or under the focused row for the keyboard's menu key.
void FrmFindingsWin::lstFindings_ContextMenu(LPARAM at) {
  POINT place{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
  // The keyboard's menu key sends -1 instead of a position. The menu then opens at the lower left
  // corner of the focused row's label, and without a focused row there is none.
  if (at == -1) {
    RECT r{};
    const int focused = ListView_GetNextItem(lstFindings, -1, LVNI_FOCUSED);
    if (focused < 0) return;
    ListView_GetItemRect(lstFindings, focused, &r, LVIR_LABEL);
    place = {r.left, r.bottom};
    ClientToScreen(lstFindings, &place);
  } else {
    LVHITTESTINFO hit{};
    hit.pt = place;
    ScreenToClient(lstFindings, &hit.pt);
    // The row under the pointer takes the focus first, so the menu acts on the row that was
    // clicked. On an empty spot the row already focused is used.
    if (ListView_HitTest(lstFindings, &hit) >= 0) {
      ListView_SetItemState(lstFindings, hit.iItem, LVIS_FOCUSED | LVIS_SELECTED,
                            LVIS_FOCUSED | LVIS_SELECTED);
    }
  }
  // Taken before the menu opens: the timer keeps running meanwhile and may re-sort the items, but
  // a model row number does not depend on their order.
  const int row = CurrentRow();
  if (row < 0) return;
  const HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, kOpenInCopy, ScreenText(text::kOpenInCopy).c_str());
  AppendMenuW(menu, MF_STRING, kOpenInControl, ScreenText(text::kOpenInControl).c_str());
  AppendMenuW(menu, MF_STRING, kCopyPath, ScreenText(text::kCopyPath).c_str());
  // TPM_RETURNCMD hands back the chosen item instead of sending WM_COMMAND. Dismissing the menu
  // gives 0, which matches no case below because the items are numbered from 1.
  const UINT chosen = UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, place.x, place.y,
                                          0, hwnd, nullptr));
  DestroyMenu(menu);
  const FindingsModel& model = run_.Model();
  switch (chosen) {
    case kOpenInCopy: Open(model.InCopy(std::size_t(row))); break;
    case kOpenInControl: Open(model.InControl(std::size_t(row))); break;
    case kCopyPath: CopyText(model.CopyPath(std::size_t(row))); break;
  }
}

}  // namespace mirvel::win
