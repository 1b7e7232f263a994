// The picker's looks at drives and directories, apart from any toolkit. A
// file system that does not answer (a hung network or FUSE mount) must not
// hold the window: every look runs on a thread of its own with a time limit,
// and a drive that does not answer in time counts as not ready.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace mirvel::picker {

// How long the window waits for one look.
inline constexpr std::chrono::milliseconds kLookLimit{2000};

// What a look at a directory found.
struct DirView {
  bool answered = false;      // the file system answered in time
  bool made_current = false;  // asked for, and done
  bool listed = false;        // opened and listed
  std::string path;           // as CleanPath gives it
  std::vector<std::string> subdirectories;  // names, in ascending byte order
};

// Looks at path there and then, for as long as the file system takes: makes
// it the current directory first when asked, then lists its subdirectories.
DirView LookAt(const std::string& path, bool make_current);

using Look = std::function<DirView(const std::string& path, bool make_current)>;

// look(path, make_current) on a thread of its own; waits for its answer up
// to limit, calling between every few milliseconds while it waits. A look
// that has not answered by then is "not answered": its thread is left
// detached, because a call stuck in the kernel cannot be cancelled, and its
// late answer is dropped. What it goes on to do once its file system
// answers (make the current directory) is not undone. Until it has answered,
// a look at the same path is not answered at once, with no thread and no
// wait of its own.
DirView LookWithin(const std::string& path, bool make_current, std::chrono::milliseconds limit,
                   const std::function<void()>& between = {}, const Look& look = LookAt);

// The drive change: the chosen drive is made current and opened. When either
// fails, or the drive does not answer, the drive list goes back to the drive
// the open directory lies on and the directory list stays as it was
// (opened.listed is false).
struct DriveChange {
  std::string drive;  // the drive the list shows afterwards
  DirView opened;
};
DriveChange ChangeDrive(const std::string& chosen, const std::string& drive_of_open,
                        const Look& look);

// The windows' look: look(path, make_current) within kLookLimit, between
// (the toolkit's servicing of paints, and of no input) running while it
// waits.
Look LookInTime(std::function<void()> between);

using DriveOf = std::function<std::string(const std::string& path)>;

// Where the picker opens for a start path: the path, else the nearest
// directory above it that opens; an empty path, or one of which nothing
// opens, gives the current directory (or the nearest above it). A drive that
// does not answer is passed over whole: the look goes on above its mount
// point. Nothing listed when not even a root opens.
DirView OpenNearest(const std::string& path, const DriveOf& drive_of, const Look& look);

// path made absolute and clean: no "." or "..", no doubled or final
// separator except for the root. Lexical: links are kept as named.
std::string CleanPath(const std::string& path);

}  // namespace mirvel::picker
