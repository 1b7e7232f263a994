// Patterns that leave files and folders out of a check.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mirvel {

// What keeps a text from being a pattern.
enum class PatternFault {
  kNone,
  kOpenSet,         // a "[" without its "]"
  kTrailingEscape,  // on POSIX, a lone "\" at the end
};

// A wildcard pattern: "*" any run of characters but "/", "?" one character
// but "/" (a well-formed UTF-8 sequence is one character, any other byte one
// of its own), "[...]" one character of a set ("[!...]" or "[^...]" one not
// in it, "a-z" a range; a "]" right after "[", "[!" or "[^" is a member),
// "**" any run, "/" included; a "/**/" also matches a single "/". On POSIX
// "\" takes the next character as it is.
class Glob {
 public:
  explicit Glob(std::string_view pattern);

  // What is wrong with the pattern; a faulty one matches nothing.
  PatternFault Fault() const { return fault_; }
  // Whether text matches whole; with from_any_name, whether its end from
  // some name on (the start, or just past a "/") does. Since only "**"
  // crosses a "/", each part between them is matched against one name at a
  // time: the time is at most in proportion to the pattern's length times
  // the text's.
  bool Matches(std::string_view text, bool from_any_name = false) const;

 private:
  enum class Kind : unsigned char { kByte, kOne, kSet, kStar, kAnyRun, kSlash };
  struct Token {
    Kind kind;
    bool negated = false;  // a set of what is not in it
    char byte = 0;
    std::size_t ranges_begin = 0;  // a set's ranges in ranges_
    std::size_t ranges_end = 0;
  };
  struct Range {
    char32_t low;
    char32_t high;
  };
  // The parts between the "/" tokens, as token places [begin, end).
  struct Part {
    std::size_t begin;
    std::size_t end;
    bool may_vanish;  // a lone "**" between two "/": "/**/" matches "/"
  };
  struct Scratch;

  // Parses a "[...]" whose "[" is at pattern[at] into a token, and moves at
  // past it; false when it does not close.
  bool TakeSet(std::string_view pattern, std::size_t& at);
  bool SetHolds(const Token& set, char32_t code) const;
  // Matches part index against the name in scratch, from the places marked
  // in now; marks in next where the next name starts. True when the pattern
  // has matched the whole text.
  bool MatchPart(std::size_t index, bool last_name, const std::vector<char>& now,
                 std::vector<char>& next, Scratch& scratch) const;

  PatternFault fault_ = PatternFault::kNone;
  std::vector<Token> tokens_;
  std::vector<Range> ranges_;
  std::vector<Part> parts_;
  std::vector<bool> runs_ahead_;  // at each token place: a "**" stands there or after it
};

// The exclusion patterns of one check. A pattern without "/" matches a name
// at any depth; one that begins with "/" is matched against the whole path
// below the root; any other is matched against the path's end, from a name
// on. A final "/" matches folders only. Matching is by bytes on POSIX and
// without regard to letter case on Windows, where "\" separates as "/" does.
class Exclusions {
 public:
  // Adds a pattern unless it is faulty; says what is wrong with it.
  PatternFault Add(std::string_view pattern);
  bool Empty() const { return rules_.empty(); }
  // Whether a pattern may leave a path out for where it stands, not for its
  // last name alone: one that begins with "/" or holds a "/" or "**".
  bool ByPlace() const;
  // Whether the file or folder at relative, below the root with this
  // system's separator between names, is left out.
  bool Excludes(std::string_view relative, bool folder) const;

 private:
  struct Rule {
    Glob glob;  // folded, without its leading and final "/"
    bool anchored = false;
    bool folders_only = false;
    bool whole_name = false;  // holds no "/": matched against the last name
  };
  std::vector<Rule> rules_;
};

// A line of an exclusion file that holds a pattern, and its number from 1.
struct PatternLine {
  std::size_t number;
  std::string pattern;
};

// The patterns of an exclusion file's text: one a line, the line end (LF or
// CR LF) left off; blank lines and lines that begin with "#" are passed
// over.
std::vector<PatternLine> PatternLines(std::string_view text);

}  // namespace mirvel
