#include "cli/check_host.h"

#include <cstdio>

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

// The caption as one line of at most columns characters (UTF-8 aware).
std::string OneLine(const std::string& caption, std::size_t columns) {
  std::string line;
  std::size_t characters = 0;
  for (char c : caption) {
    const bool starts_character = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (starts_character && ++characters > columns) break;
    line += (c == '\n' || c == '\r') ? ' ' : c;
  }
  return line;
}

}  // namespace

CheckHost::CheckHost(std::string control, std::string controlled, bool progress)
    : control_(std::move(control)), controlled_(std::move(controlled)), progress_(progress) {}

void CheckHost::SetCaption(const std::string& text) {
  caption_ = text;
  owed_ = true;
}

void CheckHost::Draw() {
  if (!progress_ || !owed_) return;
  const auto now = std::chrono::steady_clock::now();
  if (shown_ && now - last_draw_ < kRedrawInterval) return;
  const std::string line = OneLine(caption_, TerminalColumns() - 1);
  std::fprintf(stderr, "\r%s\x1b[K", line.c_str());
  std::fflush(stderr);
  last_draw_ = now;
  owed_ = false;
  shown_ = true;
}

void CheckHost::ClearProgress() {
  if (!shown_) return;
  std::fputs("\r\x1b[K", stderr);
  std::fflush(stderr);
  shown_ = false;
}

}  // namespace mirvel
