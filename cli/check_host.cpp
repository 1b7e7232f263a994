#include "cli/check_host.h"

#include <cstdio>

#include "cli/console.h"

namespace mirvel {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

std::size_t Characters(const std::string& text) {
  std::size_t count = 0;
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// The label's text as one line of at most columns characters: its lines
// joined by blanks, and when too long its end, where a progress text keeps
// the end of the path and the count.
std::string OneLine(std::string caption, std::size_t columns) {
  for (char& c : caption) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  std::size_t excess = Characters(caption) > columns ? Characters(caption) - columns : 0;
  std::size_t at = 0;
  while (excess > 0) {
    ++at;
    if ((static_cast<unsigned char>(caption[at]) & 0xC0) != 0x80) --excess;
  }
  return caption.substr(at);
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
  console::Print(stderr, "\r" + OneLine(caption_, console::Columns(stderr) - 1) + "\x1b[K");
  std::fflush(stderr);
}

void CheckHost::ClearProgress() {
  if (!progress_ || !throttle_.painted()) return;
  console::Print(stderr, "\r\x1b[K");
  std::fflush(stderr);
}

}  // namespace mirvel
