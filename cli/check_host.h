// The check's stand-in for the main window, and everything it prints.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "cli/paint_throttle.h"
#include "compare/progress_count.h"
#include "compare/run.h"

namespace mirvel {

// The exit status: 0 every pair matched, 1 a pair differs or is missing in
// the copy, 2 the check could not be made.
inline constexpr int kSame = 0;
inline constexpr int kDifferent = 1;
inline constexpr int kTrouble = 2;
int ExitStatus(RunOutcome outcome);

// What the check prints, as its options and its streams decide.
struct Reporting {
  bool all = false;            // keep going; every finding a record on standard output
  char record_end = '\n';      // '\0' with -z
  bool quiet = false;          // nothing on standard output
  bool progress = false;       // the progress line on standard error
  bool summary = false;        // files, bytes and time on standard error at the end
  bool out_terminal = false;   // standard output is a terminal: names are escaped there
  bool err_terminal = false;   // the same for standard error
  bool excluding = false;      // the summary tells how many entries were left out
  bool verbose = false;        // differs and missing records say how
  bool extras = false;         // the summary counts the extras
};

// text as a terminal may show it: every control character (C0 but the line
// feed, DEL, C1) and every byte that is not part of a UTF-8 character is
// written as a backslash and three octal digits, "\033". In a name, which
// is shown on one line, the line feed is written so too.
std::string TerminalSafe(std::string_view text, bool name = false);
// text as it goes to a stream: made safe when the stream is a terminal, its
// own bytes otherwise.
std::string Shown(const std::string& text, bool terminal, bool name = false);

// The check's host of a run. The progress line is the label on one line,
// and once the listing is done the files and bytes compared, the percentage
// and the time left; it is redrawn at most ten times a second, during a long
// file too.
class CheckHost final : public RunHost {
 public:
  explicit CheckHost(const Reporting& reporting);

  void SetCaption(const std::string& text) override { caption_ = text; }
  void RepaintNow() override { throttle_.Request(); }
  void Pulse() override { throttle_.Pulse(); }
  // The listing's text shows too, though the run asks for no repaint of it.
  void ServiceEvents() override { throttle_.Request(); }

  bool KeepGoing() override { return reporting_.all; }
  // Writes the finding's record: kind, tab, path, and for a file that could
  // not be read a tab and the reason. Counts the line-ended records whose
  // path holds a line feed or a carriage return.
  void Finding(const RunFinding& finding) override;
  bool WantsProgress() override { return reporting_.progress || reporting_.summary; }
  void Progress(const RunProgress& progress) override;

  // Clears the progress line and prints the run's last word: a success or a
  // difference on standard output, unless quiet or --all; what kept the
  // check from being made on standard error. Then, unless quiet, how many
  // entries the patterns left out, how many names the named list could
  // not hold and how many line-ended records cannot be read back, if any;
  // the summary, when the listing was
  // done; and the names passed over at a drive root, quiet or not.
  void Report(const RunResult& result);

 private:
  std::string Counts(const RunCounts& counts) const;
  void Draw();
  void ClearProgress();
  std::string ProgressLine(std::size_t columns) const;

  Reporting reporting_;
  std::string caption_;
  ProgressCount count_;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  bool shown_ = false;  // a progress line stands on the terminal
  std::size_t broken_records_ = 0;  // records a line end of the name splits
  PaintThrottle throttle_;
};

}  // namespace mirvel
