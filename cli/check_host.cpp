#include "cli/check_host.h"

#include <algorithm>
#include <cstdio>

#include "cli/console.h"
#include "compare/system/utf8.h"

namespace mirvel {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

unsigned char Byte(std::string_view text, std::size_t at) {
  return static_cast<unsigned char>(text[at]);
}

// The first count characters of text.
std::string_view Head(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t seen = 0; at < text.size(); ++at) {
    // Stops at the first byte of the character after the last one wanted, so the kept ones stay
    // whole: two characters of "абв" give 4 bytes.
    if (utf8::StartsCharacter(text[at]) && seen++ == count) break;
  }
  return text.substr(0, at);
}

// The last count characters of text.
std::string_view Tail(std::string_view text, std::size_t count) {
  std::size_t at = text.size();
  // Goes back over whole characters, so the cut falls on a first byte. A text shorter than count
  // is returned whole, and a count of 0 gives an empty view.
  for (std::size_t seen = 0; at > 0 && seen < count;) {
    --at;
    if (utf8::StartsCharacter(text[at])) ++seen;
  }
  return text.substr(at);
}

std::string Bytes(std::uint64_t count) {
  const ByteSize size = SizeOf(count);
  if (size.whole) return std::to_string(count) + " Б";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", size.value, size.unit);
  return text;
}

}  // namespace

std::string TerminalSafe(std::string_view text, bool name) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = utf8::CharacterLength(text.substr(at));
    const unsigned char lead = Byte(text, at);
    // The second case is C1, U+0080 to U+009F, which UTF-8 writes as 0xC2 and a byte below 0xA0. A
    // terminal may obey these as it does an escape sequence.
    const bool control = length == 1 ? (lead < 0x20 && (lead != '\n' || name)) || lead == 0x7F
                                     : length == 2 && lead == 0xC2 && Byte(text, at + 1) < 0xA0;
    if (length != 0 && !control) {
      shown.append(text, at, length);
      at += length;
      continue;
    }
    // A byte outside any character has length 0 and is taken as one, or the outer loop would never
    // move on. A longer control is written byte by byte: U+009B becomes "\302\233".
    for (const std::size_t end = at + std::max<std::size_t>(length, 1); at < end; ++at) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\%03o", Byte(text, at));
      shown += escape;
    }
  }
  return shown;
}

// An outcome not named here counts as trouble, so a new one cannot pass for a match by omission.
int ExitStatus(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::kSuccess: return kSame;
    case RunOutcome::kMismatch:
    case RunOutcome::kMissingInCopy:
    case RunOutcome::kExtraInCopy: return kDifferent;
    default: return kTrouble;
  }
}

std::string Shown(const std::string& text, bool terminal, bool name) {
  return terminal ? TerminalSafe(text, name) : text;
}

// The callback holds this, so a copy of the host would redraw the original. throttle_ is declared
// last in the class, and so the members Draw reads are built before it and outlive it.
CheckHost::CheckHost(const Reporting& reporting)
    : reporting_(reporting),
      throttle_([this] { Draw(); }, kRedrawInterval) {}

void CheckHost::Finding(const RunFinding& finding) {
  if (reporting_.quiet) return;
  // Read back without -z, "a\nb" is a and b, "x\r" before its line feed x.
  if (reporting_.record_end == '\n' && finding.relative.find_first_of("\n\r") != std::string::npos) {
    ++broken_records_;
  }
  const bool terminal = reporting_.out_terminal;
  RunFinding shown = finding;
  shown.relative = Shown(finding.relative, terminal, true);
  shown.reason = Shown(finding.reason, terminal);
  std::string record = FindingRecord(shown, reporting_.verbose);
  record += reporting_.record_end;
  ClearProgress();
  console::Print(stdout, record);
  if (reporting_.progress) std::fflush(stdout);
}

void CheckHost::Progress(const RunProgress& progress) {
  count_.Update(progress);
  throttle_.Request();
}

// The label on one line, or the counts and the path being compared, in
// columns characters at most. What must go is the start of the path.
std::string CheckHost::ProgressLine(std::size_t columns) const {
  if (!count_.Counting()) {
    std::string label = TerminalSafe(caption_);
    std::replace(label.begin(), label.end(), '\n', ' ');
    return std::string(Tail(label, columns));
  }
  const RunProgress& progress = count_.Progress();
  std::string head = "Файлы: " + std::to_string(progress.files_done) + " из " +
                     std::to_string(progress.files_total) + ", " + Bytes(progress.bytes_done) +
                     " из " + Bytes(progress.bytes_total) + ", " +
                     std::to_string(count_.Percent()) + "%";
  if (const auto left = count_.Left()) head += ", осталось " + ClockText(*left);
  if (utf8::Characters(head) >= columns) return std::string(Head(head, columns));
  if (progress.relative.empty()) return head;
  std::string path = TerminalSafe(progress.relative, true);
  const std::size_t room = columns - utf8::Characters(head) - 3;  // " [" and "]"
  if (utf8::Characters(path) > room) {
    if (room < 2) return head;
    path = "…" + std::string(Tail(path, room - 1));
  }
  return head + " [" + path + "]";
}

void CheckHost::Draw() {
  if (!reporting_.progress) return;
  // One column stays free, because a character in the last one can make the terminal wrap, and
  // "\r" would then return to the wrong row. A width of 80 gives 79, and a reported 0 still gives
  // 1.
  const std::size_t columns = std::max<std::size_t>(console::Columns(stderr), 2) - 1;
  std::string line = "\r";  // built by appends: GCC 12 at -O3 warns of "..." + a temporary
  line += ProgressLine(columns);
  // Erases to the end of the row, or a shorter line would leave the tail of a longer one behind
  // it.
  line += "\x1b[K";
  console::Print(stderr, line);
  std::fflush(stderr);
  shown_ = true;
}

void CheckHost::ClearProgress() {
  // With no line drawn nothing is written, so a redirected standard error gets no escape
  // sequences.
  if (!shown_) return;
  console::Print(stderr, "\r\x1b[K");
  std::fflush(stderr);
  shown_ = false;
}

// The summary's counts: the pairs equal and the findings of each kind, and
// the listed pairs a run that ended early did not compare.
std::string CheckHost::Counts(const RunCounts& counts) const {
  std::string text = "Совпадает: " + GroupedDigits(counts.equal) +
                     ", различается: " + GroupedDigits(counts.differs) +
                     ", отсутствует: " + GroupedDigits(counts.missing) +
                     ", не прочитано: " + GroupedDigits(counts.unreadable);
  if (reporting_.extras) text += ", лишнее: " + GroupedDigits(counts.extra);
  const RunProgress& progress = count_.Progress();
  if (progress.files_total > progress.files_done) {
    text += ", не сравнено: " + GroupedDigits(progress.files_total - progress.files_done);
  }
  return text;
}

void CheckHost::Report(const RunResult& result) {
  ClearProgress();
  if (!result.last_word.empty()) {
    if (ExitStatus(result.outcome) == kTrouble) {
      console::Print(stderr, Shown(result.last_word, reporting_.err_terminal) + "\n");
    } else if (!reporting_.quiet && !reporting_.all) {
      console::Print(stdout, Shown(result.last_word, reporting_.out_terminal) + "\n");
    }
  }
  // What the patterns left out is never passed over in silence.
  if (result.excluded > 0 && !reporting_.quiet) {
    console::Print(stderr, "Исключено по шаблонам: " + std::to_string(result.excluded) + "\n");
  }
  // Nor the names held beside a named list, which its lines could not hold.
  const auto unheld = std::count_if(result.unlisted.begin(), result.unlisted.end(),
                                    [](const ListGap& gap) { return gap.fault != NameFault::kFolderNotInCopy; });
  if (unheld > 0 && !reporting_.quiet) {
    console::Print(stderr, "В файл списка не записано имён: " + std::to_string(unheld) + "\n");
  }
  // Nor the records --files-from would read as other names.
  if (broken_records_ > 0) {
    console::Print(stderr, "Имён с переводом строки или возвратом каретки: " +
                               std::to_string(broken_records_) +
                               "; их записи читаются обратно только с -z\n");
  }
  // Only once the listing is done: before it nothing was compared.
  if (reporting_.summary && count_.Counting()) {
    const RunProgress& progress = count_.Progress();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started_;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", elapsed.count());
    console::Print(stderr, Counts(result.counts) + ", байт: " + std::to_string(progress.bytes_done) +
                               (reporting_.excluding
                                    ? ", исключено: " + std::to_string(result.excluded)
                                    : std::string{}) +
                               ", время: " + seconds + " с\n");
  }
  // What was not compared is said in every mode, after the summary.
  if (!result.passed_over.empty()) {
    std::string names;
    for (const std::string& name : result.passed_over) {
      names += (names.empty() ? "" : ", ") + Shown(name, reporting_.err_terminal);
    }
    console::Print(stderr, "Пропущены системные папки корня диска: " + names + "\n");
  }
}

}  // namespace mirvel
