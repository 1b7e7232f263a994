#include "compare/exclusions.h"

#include <algorithm>
#include <vector>

#include "compare/system/native_fs.h"
#include "compare/system/utf8.h"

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

// Whether text ends in a "\" that escapes what would follow it.
bool EndsInEscape(std::string_view text) {
  const std::size_t kept = text.find_last_not_of('\\');
  const std::size_t escapes = text.size() - (kept == std::string_view::npos ? 0 : kept + 1);
  return kEscapes && escapes % 2 == 1;
}

}  // namespace

// The name being matched, and the rows of a part's table against it.
struct Glob::Scratch {
  // Takes a name: its bytes, and at each place the size of the character
  // there and its code point.
  void Take(std::string_view name) {
    bytes = name;
    steps.resize(name.size());
    codes.resize(name.size());
    for (std::size_t at = 0; at < name.size(); ++at) codes[at] = CharacterAt(name, at, steps[at]);
  }
  std::string_view bytes;
  std::vector<std::size_t> steps;
  std::vector<char32_t> codes;
  std::vector<char> row;    // row[c]: the place reached with c bytes of the name matched
  std::vector<char> taken;  // the next row, for a token that takes one character
};

bool Glob::TakeSet(std::string_view pattern, std::size_t& at) {
  Token token{Kind::kSet};
  std::size_t p = at + 1;
  token.negated = p < pattern.size() && (pattern[p] == '!' || pattern[p] == '^');
  if (token.negated) ++p;
  token.ranges_begin = ranges_.size();
  std::size_t length = 0;
  for (bool first = true; p < pattern.size() && (first || pattern[p] != ']'); first = false) {
    if (kEscapes && pattern[p] == '\\' && p + 1 < pattern.size()) ++p;
    Range range;
    range.low = CharacterAt(pattern, p, length);
    p += length;
    range.high = range.low;
    if (p + 1 < pattern.size() && pattern[p] == '-' && pattern[p + 1] != ']') {
      ++p;
      if (kEscapes && pattern[p] == '\\' && p + 1 < pattern.size()) ++p;
      range.high = CharacterAt(pattern, p, length);
      p += length;
    }
    ranges_.push_back(range);
  }
  if (p >= pattern.size()) return false;
  token.ranges_end = ranges_.size();
  tokens_.push_back(token);
  at = p + 1;
  return true;
}

Glob::Glob(std::string_view pattern) {
  for (std::size_t at = 0; at < pattern.size() && fault_ == PatternFault::kNone;) {
    const char c = pattern[at];
    if (c == '*') {
      const std::size_t end = std::min(pattern.find_first_not_of('*', at), pattern.size());
      tokens_.push_back({end - at > 1 ? Kind::kAnyRun : Kind::kStar});
      at = end;
    } else if (c == '?') {
      tokens_.push_back({Kind::kOne});
      ++at;
    } else if (c == '[') {
      if (!TakeSet(pattern, at)) fault_ = PatternFault::kOpenSet;
    } else if (kEscapes && c == '\\' && at + 1 == pattern.size()) {
      fault_ = PatternFault::kTrailingEscape;
    } else {
      if (kEscapes && c == '\\') ++at;
      // A "/", escaped or not, matches only the one between two names.
      tokens_.push_back(pattern[at] == '/' ? Token{Kind::kSlash}
                                           : Token{Kind::kByte, false, pattern[at]});
      ++at;
    }
  }
  if (fault_ != PatternFault::kNone) {
    tokens_.clear();
    ranges_.clear();
    return;
  }
  std::size_t begin = 0;
  for (std::size_t p = 0; p <= tokens_.size(); ++p) {
    if (p < tokens_.size() && tokens_[p].kind != Kind::kSlash) continue;
    parts_.push_back({begin, p, false});
    begin = p + 1;
  }
  for (std::size_t i = 1; i + 1 < parts_.size(); ++i) {
    Part& part = parts_[i];
    part.may_vanish = part.end - part.begin == 1 && tokens_[part.begin].kind == Kind::kAnyRun;
  }
  runs_ahead_.assign(tokens_.size() + 1, false);
  for (std::size_t p = tokens_.size(); p-- > 0;) {
    runs_ahead_[p] = runs_ahead_[p + 1] || tokens_[p].kind == Kind::kAnyRun;
  }
}

bool Glob::SetHolds(const Token& set, char32_t code) const {
  const auto begin = ranges_.begin() + static_cast<std::ptrdiff_t>(set.ranges_begin);
  const auto end = ranges_.begin() + static_cast<std::ptrdiff_t>(set.ranges_end);
  const bool member =
      std::any_of(begin, end, [code](const Range& r) { return r.low <= code && code <= r.high; });
  return member != set.negated;
}

// The table of the part against the name, row by row: a row is the
// name's bytes matched so far at one place of the part. A place marked in
// now starts with none matched.
bool Glob::MatchPart(std::size_t index, bool last_name, const std::vector<char>& now,
                     std::vector<char>& next, Scratch& scratch) const {
  const Part& part = parts_[index];
  const std::string_view name = scratch.bytes;
  const std::vector<std::size_t>& steps = scratch.steps;
  const std::size_t size = name.size();
  std::vector<char>& row = scratch.row;
  row.assign(size + 1, 0);
  bool any = false;  // row holds a place
  for (std::size_t p = part.begin;; ++p) {
    if (now[p]) row[0] = any = true;
    if (p == part.end) break;
    if (!any) continue;
    const Token& token = tokens_[p];
    switch (token.kind) {
      case Kind::kStar:
      case Kind::kAnyRun:
        // A character at a time: a star never ends inside one. From any
        // place it reaches the name's end, and "**" goes on into the next.
        for (std::size_t c = 0; c < size; ++c) {
          if (row[c]) row[c + steps[c]] = 1;
        }
        if (token.kind == Kind::kAnyRun && !last_name) next[p] = 1;
        break;
      case Kind::kByte:
        any = false;
        for (std::size_t c = size; c > 0; --c) {
          row[c] = row[c - 1] && name[c - 1] == token.byte;
          any = any || row[c];
        }
        row[0] = 0;
        break;
      case Kind::kOne:
      case Kind::kSet: {
        std::vector<char>& taken = scratch.taken;
        taken.assign(size + 1, 0);
        any = false;
        for (std::size_t c = 0; c < size; ++c) {
          if (row[c] && (token.kind == Kind::kOne || SetHolds(token, scratch.codes[c]))) {
            taken[c + steps[c]] = 1;
            any = true;
          }
        }
        row.swap(taken);
        break;
      }
      case Kind::kSlash: break;  // never inside a part
    }
  }
  if (!any || !row[size]) return false;
  if (index + 1 == parts_.size()) return last_name;
  if (!last_name) next[parts_[index + 1].begin] = 1;
  return false;
}

bool Glob::Matches(std::string_view text, bool from_any_name) const {
  if (fault_ != PatternFault::kNone) return false;
  std::vector<std::string_view> names;
  for (std::size_t from = 0;;) {
    const std::size_t end = text.find('/', from);
    names.push_back(text.substr(from, end == std::string_view::npos ? end : end - from));
    if (end == std::string_view::npos) break;
    from = end + 1;
  }
  // now: the token places reached at the start of name j; a "**" there
  // has crossed into it.
  std::vector<char> now(tokens_.size() + 1, 0);
  std::vector<char> next(tokens_.size() + 1, 0);
  Scratch scratch;
  for (std::size_t j = 0; j < names.size(); ++j) {
    if (j == 0 || from_any_name) now[0] = 1;
    const bool last_name = j + 1 == names.size();
    bool taken = false;  // the name's characters are known
    for (std::size_t i = 0; i < parts_.size(); ++i) {
      const Part& part = parts_[i];
      if (part.may_vanish && now[part.begin]) now[parts_[i + 1].begin] = 1;
      // With no "**" ahead, each part left takes one name.
      const bool fits = names.size() - j == parts_.size() - i;
      bool reached = false;
      for (std::size_t p = part.begin; p <= part.end; ++p) {
        if (!fits && !runs_ahead_[p]) now[p] = 0;
        reached = reached || now[p];
      }
      if (!reached) continue;
      if (!taken) {
        scratch.Take(names[j]);
        taken = true;
      }
      if (MatchPart(i, last_name, now, next, scratch)) return true;
    }
    now.swap(next);
    std::fill(next.begin(), next.end(), 0);
    if (!from_any_name && std::find(now.begin(), now.end(), 1) == now.end()) return false;
  }
  return false;
}

PatternFault Exclusions::Add(std::string_view pattern) {
  std::string text = Normal(pattern);
  bool folders_only = false;
  while (text.size() > 1 && text.back() == '/') {
    text.pop_back();
    if (EndsInEscape(text)) text.pop_back();  // "\/" is a "/" too
    folders_only = true;
  }
  const bool anchored = text.starts_with('/');
  if (anchored) text.erase(0, text.find_first_not_of('/'));
  const bool whole_name = !anchored && text.find('/') == std::string::npos &&
                          text.find("**") == std::string::npos;
  Rule rule{Glob(text), anchored, folders_only, whole_name};
  const PatternFault fault = rule.glob.Fault();
  if (fault == PatternFault::kNone) rules_.push_back(std::move(rule));
  return fault;
}

bool Exclusions::ByPlace() const {
  return std::any_of(rules_.begin(), rules_.end(), [](const Rule& rule) { return !rule.whole_name; });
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
    if (rule.glob.Matches(rule.whole_name ? name : text, !rule.whole_name && !rule.anchored)) {
      return true;
    }
  }
  return false;
}

std::vector<PatternLine> PatternLines(std::string_view text) {
  std::vector<PatternLine> lines;
  for (std::size_t number = 1; !text.empty(); ++number) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty() || line.starts_with('#')) continue;
    lines.push_back({number, std::string(line)});
  }
  return lines;
}

}  // namespace mirvel
