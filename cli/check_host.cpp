#include "cli/check_host.h"

#include <cstdio>

#include "compare/texts.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace mirvel {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

std::size_t TerminalColumns() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

std::size_t Characters(const std::string& text) {
  std::size_t count = 0;
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// The byte at which the characters of text after the first `skip` begin.
std::size_t ByteOf(const std::string& text, std::size_t skip) {
  std::size_t at = 0;
  while (skip > 0 && at < text.size()) {
    if ((static_cast<unsigned char>(text[++at]) & 0xC0) != 0x80) --skip;
  }
  return at;
}

// The last `columns` characters of text.
std::string KeepEnd(const std::string& text, std::size_t columns) {
  const std::size_t length = Characters(text);
  return length > columns ? text.substr(ByteOf(text, length - columns)) : text;
}

// The label's text as one line of at most columns characters. A progress
// text becomes its count and path, the path losing its start if need be.
std::string OneLine(const std::string& caption, std::size_t columns) {
  const std::string head = std::string(texts::kProcessing) + "\n[";
  const std::string tail = std::string("]\n") + texts::kProcessedCount;
  const std::size_t path_end = caption.rfind(tail);
  std::string line;
  if (caption.rfind(head, 0) == 0 && path_end != std::string::npos) {
    std::string count = caption.substr(path_end + tail.size());
    if (!count.empty() && count.back() == ')') count.pop_back();
    line = count + "  ";
    const std::size_t room = columns > Characters(line) ? columns - Characters(line) : 0;
    line += KeepEnd(caption.substr(head.size(), path_end - head.size()), room);
  } else {
    line = caption.substr(0, ByteOf(caption, columns));
  }
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return line;
}

}  // namespace

CheckHost::CheckHost(std::string control, std::string controlled, bool progress)
    : control_(std::move(control)),
      controlled_(std::move(controlled)),
      progress_(progress),
      throttle_([this] { Draw(); }, kRedrawInterval) {}

void CheckHost::SetCaption(const std::string& text) { caption_ = text; }

void CheckHost::Draw() {
  if (!progress_) return;
  const std::string line = OneLine(caption_, TerminalColumns() - 1);
  std::fprintf(stderr, "\r%s\x1b[K", line.c_str());
  std::fflush(stderr);
}

void CheckHost::ClearProgress() {
  if (!progress_ || !throttle_.painted()) return;
  std::fputs("\r\x1b[K", stderr);
  std::fflush(stderr);
}

}  // namespace mirvel
