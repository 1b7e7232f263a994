// The label's text as a label too small for it shows it, for any toolkit.
#pragma once

#include <functional>
#include <string>

namespace mirvel {

// text as a label shows it: text itself while fits(text); else the path of
// its path line (the line "[path]") shortened in the middle to "…", as
// little as lets fits() hold, so that every other line shows whole; the
// brackets around "…" alone when nothing fits. text when it has no path
// line. fits tells whether a text shows whole in the label, measured by the
// toolkit; it is taken to hold for a shorter path whenever for a longer one.
// UTF-8 in and out; characters are never split.
std::string FitCaption(const std::string& text, const std::function<bool(const std::string&)>& fits);

}  // namespace mirvel
