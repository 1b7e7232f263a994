/*
 * Decides which paths a check leaves out by matching them against wildcard patterns.
 * Exclusions::Add brings a pattern into normal form and notes in its rule what it is matched
 * against; Excludes normalizes the path the same way and hands GlobMatches the last name, the
 * whole path or each tail that starts at a name. Match walks pattern and text together and goes
 * through MatchFrom at each star. PatternLines turns an exclusion file's text into strings fit for
 * Add.
 */
#include "compare/exclusions.h"

#include <algorithm>
#include <vector>

#include "compare/native_fs.h"
#include "compare/utf8.h"

namespace mirvel {
namespace {

#ifdef _WIN32
// Normal rewrites "\" as "/" on Windows, so it cannot serve as an escape too.
constexpr bool kEscapes = false;
#else
constexpr bool kEscapes = true;
#endif

// The character at text[at], one well-formed UTF-8 sequence, as its code
// point; a byte that starts none stands for itself, apart from every code
// point. length is its size in bytes.
char32_t CharacterAt(std::string_view text, std::size_t at, std::size_t& length) {
  const auto lead = static_cast<unsigned char>(text[at]);
  length = utf8::CharacterLength(text.substr(at));
  if (length <= 1) {
    length = 1;
    return lead < 0x80 ? lead : 0x110000 + lead;
  }
  // The shift leaves the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
  // four. For C3 A9 that gives 3, then (3 << 6) | 0x29 = 0xE9.
  char32_t code = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (text[at + i] & 0x3F);
  return code;
}

std::size_t CharacterSize(std::string_view text, std::size_t at) {
  return std::max<std::size_t>(1, utf8::CharacterLength(text.substr(at)));
}

// Matches a "[...]" set at pattern[at] (just past "[") against the character
// c. Sets end past their "]"; a "[" without its "]" is taken as itself.
bool SetMatches(std::string_view pattern, std::size_t& at, char32_t c, bool& is_set) {
  std::size_t p = at;
  const bool negated = p < pattern.size() && (pattern[p] == '!' || pattern[p] == '^');
  if (negated) ++p;
  bool matched = false;
  std::size_t length = 0;
  // A "]" in first place is a member, not the end: "[]]" matches "]", and "[]" alone is no set.
  for (bool first = true; p < pattern.size() && (first || pattern[p] != ']'); first = false) {
    if (kEscapes && pattern[p] == '\\' && p + 1 < pattern.size()) ++p;
    const char32_t low = CharacterAt(pattern, p, length);
    p += length;
    char32_t high = low;
    // A "-" right before the closing "]" is a plain member: "[a-]" matches "a" or "-".
    if (p + 1 < pattern.size() && pattern[p] == '-' && pattern[p + 1] != ']') {
      ++p;
      if (kEscapes && pattern[p] == '\\' && p + 1 < pattern.size()) ++p;
      high = CharacterAt(pattern, p, length);
      p += length;
    }
    if (low <= c && c <= high) matched = true;
  }
  if (p >= pattern.size()) {
    is_set = false;
    return false;
  }
  is_set = true;
  at = p + 1;
  // A set does not take "/", not even a negated one such as "[!a]", so it cannot cross from one
  // name to the next.
  return c != '/' && matched != negated;
}

// The places of a pattern and its text already known not to match, so that
// the stars' tries cost each place once: made at the first star.
struct Tried {
  std::vector<bool> failed;
  std::size_t width = 0;
};

bool Match(std::string_view pattern, std::size_t p, std::string_view text, std::size_t t,
           Tried& tried);

bool MatchFrom(std::string_view pattern, std::size_t p, std::string_view text, std::size_t t,
               Tried& tried) {
  if (tried.failed.empty()) {
    tried.width = text.size() + 1;
    tried.failed.assign((pattern.size() + 1) * tried.width, false);
  }
  // One row for each pattern position, one column for each text position, the ends included: with
  // a text of 5 bytes the width is 6, so p = 2, t = 4 is place 16.
  const std::size_t place = p * tried.width + t;
  if (tried.failed[place]) return false;
  if (Match(pattern, p, text, t, tried)) return true;
  tried.failed[place] = true;
  return false;
}

bool Match(std::string_view pattern, std::size_t p, std::string_view text, std::size_t t,
           Tried& tried) {
  while (p < pattern.size()) {
    const char c = pattern[p];
    if (c == '*') {
      const bool any = p + 1 < pattern.size() && pattern[p + 1] == '*';
      std::size_t next = p + (any ? 2 : 1);
      while (next < pattern.size() && pattern[next] == '*') ++next;
      // "/**/" also stands for one "/".
      if (any && next < pattern.size() && pattern[next] == '/' && p > 0 && pattern[p - 1] == '/' &&
          MatchFrom(pattern, next + 1, text, t, tried)) {
        return true;
      }
      // A character at a time: "*" never ends inside one.
      for (std::size_t end = t;; end += CharacterSize(text, end)) {
        // The empty run is tried first; a single "*" may stop before a "/" but not take it.
        if (MatchFrom(pattern, next, text, end, tried)) return true;
        if (end == text.size() || (!any && text[end] == '/')) return false;
      }
    }
    if (t == text.size()) return false;
    std::size_t step = 1;  // the bytes of text matched
    if (c == '?') {
      if (text[t] == '/') return false;
      step = CharacterSize(text, t);
      ++p;
    } else if (c == '[') {
      std::size_t at = p + 1;
      bool is_set = false;
      const bool matched = SetMatches(pattern, at, CharacterAt(text, t, step), is_set);
      if (is_set) {
        if (!matched) return false;
        p = at;
      } else {
        // CharacterAt set step to the whole character's size, but here only the byte "[" is
        // compared.
        step = 1;
        if (text[t] != '[') return false;
        ++p;
      }
    } else {
      if (kEscapes && c == '\\' && p + 1 < pattern.size()) ++p;
      if (pattern[p] != text[t]) return false;
      ++p;
    }
    t += step;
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
  // The table holds for one pattern and one text, so each call starts with a new one.
  Tried tried;
  return Match(pattern, 0, text, 0, tried);
}

void Exclusions::Add(std::string_view pattern) {
  Rule rule;
  rule.pattern = Normal(pattern);
  // One "/" stays, so that a pattern of "/" alone still counts as anchored below. "/build//"
  // becomes an anchored, folders-only "build".
  while (rule.pattern.size() > 1 && rule.pattern.back() == '/') {
    rule.pattern.pop_back();
    rule.folders_only = true;
  }
  if (rule.pattern.starts_with('/')) {
    rule.anchored = true;
    rule.pattern.erase(0, rule.pattern.find_first_not_of('/'));
  }
  // "**" can cross "/", so a pattern such as "a**b" must see more than the last name.
  rule.whole_name = !rule.anchored && rule.pattern.find('/') == std::string::npos &&
                    rule.pattern.find("**") == std::string::npos;
  rules_.push_back(std::move(rule));
}

// Judges only the path given: with "build" as the one pattern, "build/x" is not excluded, so
// leaving out a folder's contents depends on not going into it.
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
    // Dropped before the test for an empty line, so that a blank line ending in CR LF is passed
    // over too. Spaces are kept as part of the pattern.
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty() || line.starts_with('#')) continue;
    lines.emplace_back(line);
  }
  return lines;
}

}  // namespace mirvel
