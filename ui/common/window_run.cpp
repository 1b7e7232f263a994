#include "ui/common/window_run.h"

#include <utility>

#include "compare/run.h"
#include "startup/app_folder.h"

namespace mirvel {

RunSession::Run WindowRun(std::string list_path) {
  return [list_path = std::move(list_path)](RunHost& host) {
    const std::string path = !list_path.empty()
                                 ? list_path
                                 : WindowListPath(host.ControlText(), host.ControlledText());
    return ComparisonRun(host, path).Execute();
  };
}

}  // namespace mirvel
