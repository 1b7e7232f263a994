#include "compare/exclusions.h"

#include "compare/native_fs.h"

namespace mirvel {
namespace {

#ifdef _WIN32
constexpr bool kEscapes = false;
#else
constexpr bool kEscapes = true;
#endif

// Matches a "[...]" set at pattern[at] (just past "[") against c. Sets end
// past their "]"; a "[" without its "]" is taken as itself.
bool SetMatches(std::string_view pattern, std::size_t& at, unsigned char c, bool& is_set) {
  std::size_t p = at;
  const bool negated = p < pattern.size() && (pattern[p] == '!' || pattern[p] == '^');
  if (negated) ++p;
  bool matched = false;
  for (bool first = true; p < pattern.size() && (first || pattern[p] != ']'); first = false) {
    if (kEscapes && pattern[p] == '\\' && p + 1 < pattern.size()) ++p;
    const auto low = static_cast<unsigned char>(pattern[p++]);
    auto high = low;
    if (p + 1 < pattern.size() && pattern[p] == '-' && pattern[p + 1] != ']') {
      ++p;
      if (kEscapes && pattern[p] == '\\' && p + 1 < pattern.size()) ++p;
      high = static_cast<unsigned char>(pattern[p++]);
    }
    if (low <= c && c <= high) matched = true;
  }
  if (p >= pattern.size()) {
    is_set = false;
    return false;
  }
  is_set = true;
  at = p + 1;
  return c != '/' && matched != negated;
}

bool Match(std::string_view pattern, std::size_t p, std::string_view text, std::size_t t) {
  while (p < pattern.size()) {
    const char c = pattern[p];
    if (c == '*') {
      const bool any = p + 1 < pattern.size() && pattern[p + 1] == '*';
      std::size_t next = p + (any ? 2 : 1);
      while (next < pattern.size() && pattern[next] == '*') ++next;
      // "/**/" also stands for one "/".
      if (any && next < pattern.size() && pattern[next] == '/' && p > 0 && pattern[p - 1] == '/' &&
          Match(pattern, next + 1, text, t)) {
        return true;
      }
      for (std::size_t end = t;; ++end) {
        if (Match(pattern, next, text, end)) return true;
        if (end == text.size() || (!any && text[end] == '/')) return false;
      }
    }
    if (t == text.size()) return false;
    if (c == '?') {
      if (text[t] == '/') return false;
      ++p;
    } else if (c == '[') {
      std::size_t at = p + 1;
      bool is_set = false;
      const bool matched = SetMatches(pattern, at, static_cast<unsigned char>(text[t]), is_set);
      if (is_set) {
        if (!matched) return false;
        p = at;
      } else {
        if (text[t] != '[') return false;
        ++p;
      }
    } else {
      if (kEscapes && c == '\\' && p + 1 < pattern.size()) ++p;
      if (pattern[p] != text[t]) return false;
      ++p;
    }
    ++t;
  }
  return t == text.size();
}

// text with this system's separator written as "/", letters folded as the
// system's names are.
std::string Normal(std::string_view text) {
  std::string normal = native::FoldCase(text);
  if (!kEscapes) {
    for (char& c : normal) {
      if (c == '\\') c = '/';
    }
  }
  return normal;
}

}  // namespace

bool GlobMatches(std::string_view pattern, std::string_view text) {
  return Match(pattern, 0, text, 0);
}

void Exclusions::Add(std::string_view pattern) {
  Rule rule;
  rule.pattern = Normal(pattern);
  while (rule.pattern.size() > 1 && rule.pattern.back() == '/') {
    rule.pattern.pop_back();
    rule.folders_only = true;
  }
  if (rule.pattern.starts_with('/')) {
    rule.anchored = true;
    rule.pattern.erase(0, rule.pattern.find_first_not_of('/'));
  }
  rule.whole_name = !rule.anchored && rule.pattern.find('/') == std::string::npos &&
                    rule.pattern.find("**") == std::string::npos;
  rules_.push_back(std::move(rule));
}

bool Exclusions::Excludes(std::string_view relative, bool folder) const {
  if (rules_.empty()) return false;
  std::string path = Normal(relative);
  if (kSeparator != '/') {
    for (char& c : path) {
      if (c == kSeparator) c = '/';
    }
  }
  const std::string_view text = path;
  const std::size_t last = text.rfind('/');
  const std::string_view name = last == std::string_view::npos ? text : text.substr(last + 1);
  for (const Rule& rule : rules_) {
    if (rule.folders_only && !folder) continue;
    if (rule.whole_name || rule.anchored) {
      if (GlobMatches(rule.pattern, rule.whole_name ? name : text)) return true;
      continue;
    }
    // From each name on.
    for (std::size_t from = 0;;) {
      if (GlobMatches(rule.pattern, text.substr(from))) return true;
      const std::size_t next = text.find('/', from);
      if (next == std::string_view::npos) break;
      from = next + 1;
    }
  }
  return false;
}

std::vector<std::string> PatternLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty() || line.starts_with('#')) continue;
    lines.emplace_back(line);
  }
  return lines;
}

}  // namespace mirvel
