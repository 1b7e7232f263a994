/*
 * Packages a comparison as a callable to be run later with a host and folders, and words the
 * refusal for a box naming no folder.
 */
#include "ui/common/window_run.h"

#include <utility>

#include "compare/run.h"
#include "compare/system/native_fs.h"
#include "compare/texts.h"
#include "startup/app_folder.h"

namespace mirvel {

RunSession::Run WindowRun(std::string list_path, RunOptions options) {
  // Holds its own copies, since it is called after WindowRun has returned.
  return [list_path = std::move(list_path), options](RunHost& host, const RunFolders& folders) {
    const std::string path = !list_path.empty()
                                 ? list_path
                                 : WindowListPath(folders.control, folders.controlled);
    return ComparisonRun(host, folders, path, 0, options).Execute();
  };
}

std::string UnnamedFolderText(bool control, const std::error_code& why) {
  // The std::string comes first so that + joins text instead of adding pointers.
  return std::string(control ? texts::kRootUnreadable : texts::kControlledUnusable) + "\n" +
         native::Reason(why) + "\n" + texts::kNotCompared;
}

}  // namespace mirvel
