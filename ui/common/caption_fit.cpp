#include "ui/common/caption_fit.h"

#include <cstddef>
#include <utility>
#include <vector>

#include "compare/system/utf8.h"

namespace mirvel {
namespace {

constexpr char kEllipsis[] = "\xE2\x80\xA6";  // …

}  // namespace

std::string FitCaption(const std::string& text,
                       const std::function<bool(const std::string&)>& fits) {
  if (fits(text)) return text;
  // The path line: "[" at a line's start, "]" at its end.
  std::size_t open = text.starts_with('[') ? 0 : text.find("\n[");
  if (open == std::string::npos) return text;
  if (text[open] == '\n') ++open;
  std::size_t end = text.find('\n', open);
  if (end == std::string::npos) end = text.size();
  if (end - open < 2 || text[end - 1] != ']') return text;
  const std::size_t from = open + 1, to = end - 1;  // the path: [from, to)

  std::vector<std::size_t> starts;  // where each character of the path starts
  for (std::size_t at = from; at < to; ++at) {
    if (utf8::StartsCharacter(text[at])) starts.push_back(at);
  }
  starts.push_back(to);
  const std::size_t characters = starts.size() - 1;
  // The path with `kept` characters of it left, half at each end.
  const auto shortened = [&](std::size_t kept) {
    const std::size_t head = (kept + 1) / 2, tail = kept / 2;
    return text.substr(0, from) + text.substr(from, starts[head] - from) + kEllipsis +
           text.substr(starts[characters - tail]);
  };
  std::size_t low = 0, high = characters;  // the longest that fits lies in [low, high)
  while (high - low > 1) {
    const std::size_t middle = low + (high - low) / 2;
    if (fits(shortened(middle))) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return shortened(low);
}

bool FittedCaption::SetText(std::string text) {
  if (text == text_) return false;
  text_ = std::move(text);
  fitted_ = false;
  return true;
}

bool FittedCaption::SetSize(int width, int height) {
  if (width == width_ && height == height_) return false;
  width_ = width;
  height_ = height;
  fitted_ = false;
  return true;
}

const std::string& FittedCaption::Shown(const Fits& fits) {
  if (!fitted_) {
    shown_ = FitCaption(text_, fits);
    fitted_ = true;
  }
  return shown_;
}

}  // namespace mirvel
