#include "startup/win32/win_drives.h"

#include <windows.h>

#include <condition_variable>
#include <cwctype>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace mirvel::win {
namespace {

// Answers that worker threads fill in; a worker that outlives the wait keeps
// the state alive and its answer is dropped.
template <typename Answer>
struct Looks {
  std::mutex lock;
  std::condition_variable done;
  std::vector<Answer> answers;
  std::vector<bool> answered;
  std::size_t left = 0;
};

// Runs look(i) for i in [0, count) each on a thread of its own and waits up to
// limit for them all; what did not come in time stays default.
template <typename Answer, typename Look>
std::vector<Answer> LookAll(std::size_t count, Look look, std::chrono::milliseconds limit) {
  auto state = std::make_shared<Looks<Answer>>();
  state->answers.resize(count);
  state->answered.resize(count);
  state->left = count;
  for (std::size_t i = 0; i < count; ++i) {
    std::thread([state, look, i] {
      Answer answer = look(i);
      const std::lock_guard guard(state->lock);
      state->answers[i] = std::move(answer);
      state->answered[i] = true;
      if (--state->left == 0) state->done.notify_all();
    }).detach();
  }
  std::unique_lock guard(state->lock);
  state->done.wait_for(guard, limit, [&] { return state->left == 0; });
  std::vector<Answer> answers(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (state->answered[i]) answers[i] = state->answers[i];
  }
  return answers;
}

// A network drive's look may hang: it runs off the calling thread.
std::wstring Label(const std::wstring& root) {
  wchar_t name[MAX_PATH + 1] = {};
  if (GetVolumeInformationW(root.c_str(), name, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr,
                            0)) {
    return name;
  }
  return {};
}

}  // namespace

std::vector<Drive> Drives(std::chrono::milliseconds limit) {
  std::vector<Drive> drives;
  wchar_t buffer[512] = {};
  const DWORD length = GetLogicalDriveStringsW(511, buffer);
  if (length == 0 || length > 511) return drives;
  for (const wchar_t* root = buffer; *root != L'\0'; root += wcslen(root) + 1) {
    drives.push_back({root, GetDriveTypeW(root), {}});
  }
  const auto labels = LookAll<std::wstring>(
      drives.size(),
      [roots = drives](std::size_t i) { return Label(roots[i].root); }, limit);
  for (std::size_t i = 0; i < drives.size(); ++i) drives[i].label = labels[i];
  return drives;
}

std::wstring DriveText(const Drive& drive) {
  std::wstring text = drive.root.substr(0, 2);
  for (wchar_t& c : text) c = wchar_t(std::towlower(c));
  if (!drive.label.empty()) text += L" [" + drive.label + L"]";
  return text;
}

std::wstring DriveOf(const std::wstring& path) {
  if (path.size() >= 2 && path[1] == L':' && std::iswalpha(path[0])) {
    return std::wstring{wchar_t(std::towupper(path[0])), L':', L'\\'};
  }
  return {};
}

}  // namespace mirvel::win
