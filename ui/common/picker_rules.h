// The picker's callers' rule for what the dialog hands back.
#pragma once

#include <string>

namespace mirvel::picker {

// The tag the picker left: when it holds more than blanks, remembered
// becomes it as a folder path (AddSlash) and the answer is true; otherwise
// nothing changes. Blanks only decide whether anything was chosen: a
// directory name may end with one.
bool TakePick(const std::string& tag, std::string& remembered);

}  // namespace mirvel::picker
