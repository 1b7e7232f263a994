// The taskbar button's progress, through a stand-in for the shell's list.
#include "ui/win32/taskbar_win.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvel::win {
namespace {

// Records what it is told: "state N" and "value N/M", for one window.
class RecordingList final : public ITaskbarList3 {
 public:
  // Kept in order of arrival and compared whole, so an extra, missing or swapped call fails the
  // test.
  std::vector<std::string> calls;
  // Set this before the list is used: progress calls for another handle are answered S_OK but not
  // recorded.
  HWND window = nullptr;
  // Starts at 1 for the test's own hold, so what the button takes shows as anything above that.
  ULONG references = 1;

  // COM wants the out pointer nulled when an interface is refused.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  // Only counts and never deletes, even at zero, because the test keeps the list on its stack.
  ULONG STDMETHODCALLTYPE Release() override { return --references; }
  HRESULT STDMETHODCALLTYPE HrInit() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE AddTab(HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DeleteTab(HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ActivateTab(HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetActiveAlt(HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE MarkFullscreenWindow(HWND, BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetProgressValue(HWND to, ULONGLONG done, ULONGLONG total) override {
    if (to == window) calls.push_back("value " + std::to_string(done) + "/" + std::to_string(total));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetProgressState(HWND to, TBPFLAG state) override {
    // Written as the flag's number; the test builds its expected strings from the same constants.
    if (to == window) calls.push_back("state " + std::to_string(int(state)));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RegisterTab(HWND, HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE UnregisterTab(HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetTabOrder(HWND, HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetTabActive(HWND, HWND, DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ThumbBarAddButtons(HWND, UINT, LPTHUMBBUTTON) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ThumbBarUpdateButtons(HWND, UINT, LPTHUMBBUTTON) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ThumbBarSetImageList(HWND, HIMAGELIST) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetOverlayIcon(HWND, HICON, LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetThumbnailTooltip(HWND, LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetThumbnailClip(HWND, RECT*) override { return S_OK; }
};

// The share as the caption shows it, no bar without one, and the state
// again for a button made anew (Explorer started again).
TEST(TaskbarProgressTest, TheButtonShowsTheShareAndNothingAfterTheRun) {
  RecordingList list;
  // A made-up handle, which the list only compares for equality.
  list.window = reinterpret_cast<HWND>(0x1234);
  {
    // The inner block destroys the button before the checks, so the calls and the release made by
    // its destructor are counted too.
    TaskbarProgress button(list.window, &list);
    EXPECT_EQ(list.references, 2u);
    button.Show(0);
    button.Show(42);
    // Repeats what was last shown, here 42; after the nullopt below it repeats only the
    // no-progress state.
    button.ButtonMade();
    button.Show(std::nullopt);
    button.ButtonMade();
  }
  const std::string normal = "state " + std::to_string(int(TBPF_NORMAL));
  const std::string none = "state " + std::to_string(int(TBPF_NOPROGRESS));
  // Show(0), Show(42) and the first ButtonMade give a state and a value each, the last two steps a
  // state alone: 3 * 2 + 2 = 8 entries.
  EXPECT_EQ(list.calls, (std::vector<std::string>{normal, "value 0/100", normal, "value 42/100",
                                                  normal, "value 42/100", none, none}));
  EXPECT_EQ(list.references, 1u) << "its reference given back";
}

// Without the shell's list (no COM here, or no taskbar) nothing happens.
TEST(TaskbarProgressTest, WithoutTheShellsListNothingHappens) {
  // There is nothing to record here: the test passes if each call returns.
  TaskbarProgress button(nullptr);
  button.Show(42);
  button.ButtonMade();
  button.Show(std::nullopt);
}

}  // namespace
}  // namespace mirvel::win
