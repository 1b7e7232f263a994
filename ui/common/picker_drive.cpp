#include "ui/common/picker_drive.h"

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "compare/system/native_fs.h"

namespace mirvel::picker {
namespace {

namespace fs = std::filesystem;

constexpr std::chrono::milliseconds kStep{10};

// One look, shared by the waiting thread and the looking one, which may
// outlive the wait.
struct Pending {
  std::mutex mutex;
  std::condition_variable answered;
  std::optional<DirView> answer;
  bool given_up = false;
};

// The paths whose looks were given up and have not answered yet: a look at
// one of them is not answered at once, so a hung mount holds one thread and
// costs one wait, however often it is chosen.
class StuckLooks {
 public:
  bool Has(const std::string& path) {
    const std::lock_guard lock(mutex_);
    return paths_.contains(path);
  }
  void Add(const std::string& path) {
    const std::lock_guard lock(mutex_);
    paths_.insert(path);
  }
  void Remove(const std::string& path) {
    const std::lock_guard lock(mutex_);
    paths_.erase(path);
  }

 private:
  std::mutex mutex_;
  std::set<std::string> paths_;
};

StuckLooks& Stuck() {
  static StuckLooks* stuck = new StuckLooks;  // outlives every look's thread
  return *stuck;
}

// path, else the nearest directory above it that opens.
DirView NearestAbove(const std::string& path, const DriveOf& drive_of, const Look& look) {
  fs::path at = native::SystemPath(CleanPath(path));
  while (!at.empty()) {
    DirView view = look(native::PathText(at), false);
    if (view.listed) return view;
    if (at == at.root_path()) break;
    // A drive that does not answer will not answer below its mount point.
    if (!view.answered) at = native::SystemPath(drive_of(native::PathText(at)));
    if (at == at.root_path()) break;
    at = at.parent_path();
  }
  return {};
}

}  // namespace

std::string CleanPath(const std::string& path) {
  std::error_code error;
  const fs::path absolute =
      path.empty() ? fs::current_path(error) : fs::absolute(native::SystemPath(path), error);
  if (error) return {};
  const fs::path normal = absolute.lexically_normal();
  std::string clean = native::PathText(normal);
  const std::string root = native::PathText(normal.root_path());
  while (clean.size() > root.size() && (clean.back() == '/' || clean.back() == '\\')) {
    clean.pop_back();
  }
  return clean;
}

DirView LookAt(const std::string& path, bool make_current) {
  DirView view;
  view.answered = true;
  view.path = CleanPath(path);
  if (view.path.empty()) return view;
  const fs::path at = native::SystemPath(view.path);
  std::error_code error;
  if (make_current) {
    fs::current_path(at, error);
    view.made_current = !error;
  }
  fs::directory_iterator entries(at, error);
  if (error) return view;
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    std::error_code kind;
    if (!entries->is_directory(kind)) continue;
    // A name without text (not UTF-16 on Windows) could be chosen only as
    // another one: it is left out.
    std::string name = native::PathText(entries->path().filename());
    if (!name.empty()) view.subdirectories.push_back(std::move(name));
  }
  if (error) {
    view.subdirectories.clear();
    return view;
  }
  std::sort(view.subdirectories.begin(), view.subdirectories.end());
  view.listed = true;
  return view;
}

DirView LookWithin(const std::string& path, bool make_current, std::chrono::milliseconds limit,
                   const std::function<void()>& between, const Look& look) {
  DirView silent;
  silent.path = CleanPath(path);
  if (Stuck().Has(silent.path)) return silent;
  const auto pending = std::make_shared<Pending>();
  std::thread([pending, path, make_current, look, key = silent.path] {
    DirView view = look(path, make_current);
    const std::lock_guard lock(pending->mutex);
    if (pending->given_up) Stuck().Remove(key);
    pending->answer = std::move(view);
    pending->answered.notify_all();
  }).detach();

  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::unique_lock lock(pending->mutex);
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    if (pending->answered.wait_until(lock, std::min(deadline, now + kStep),
                                     [&] { return pending->answer.has_value(); })) {
      return std::move(*pending->answer);
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    if (between) {
      lock.unlock();
      between();
      lock.lock();
    }
  }
  pending->given_up = true;  // under the lock: the late answer sees it
  Stuck().Add(silent.path);
  return silent;
}

Look LookInTime(std::function<void()> between) {
  return [between = std::move(between)](const std::string& path, bool make_current) {
    return LookWithin(path, make_current, kLookLimit, between);
  };
}

DriveChange ChangeDrive(const std::string& chosen, const std::string& drive_of_open,
                        const Look& look) {
  DirView view = look(chosen, true);
  if (view.made_current && view.listed) return {chosen, std::move(view)};
  return {drive_of_open, {}};
}

DirView OpenNearest(const std::string& path, const DriveOf& drive_of, const Look& look) {
  if (!path.empty()) {
    DirView view = NearestAbove(path, drive_of, look);
    if (view.listed) return view;
  }
  return NearestAbove({}, drive_of, look);
}

}  // namespace mirvel::picker
