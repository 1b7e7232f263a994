/*
 * Takes a picker's tag as the new folder path unless it is blank.
 */
#include "ui/common/picker_rules.h"

#include "startup/app_folder.h"

namespace mirvel::picker {

bool TakePick(const std::string& tag, std::string& remembered) {
  // An empty tag gives npos as well, so it counts as blank.
  if (tag.find_first_not_of(' ') == std::string::npos) return false;
  remembered = AddSlash(tag);
  return true;
}

}  // namespace mirvel::picker
