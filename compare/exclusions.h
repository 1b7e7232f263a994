// Patterns that leave files and folders out of a check.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mirvel {

// Whether text matches the wildcard pattern: "*" any run of characters but
// "/", "?" one character but "/" (a well-formed UTF-8 sequence is one
// character, any other byte one of its own), "[...]" one character of a set ("[!...]"
// or "[^...]" one not in it, "a-z" a range), "**" any run, "/" included; a
// "/**/" also matches a single "/". On POSIX "\" takes the next character
// as it is.
bool GlobMatches(std::string_view pattern, std::string_view text);

// The exclusion patterns of one check. A pattern without "/" matches a name
// at any depth; one that begins with "/" is matched against the whole path
// below the root; any other is matched against the path's end, from a name
// on. A final "/" matches folders only. Matching is by bytes on POSIX and
// without regard to letter case on Windows, where "\" separates as "/" does.
class Exclusions {
 public:
  void Add(std::string_view pattern);
  bool Empty() const { return rules_.empty(); }
  // Whether the file or folder at relative, below the root with this
  // system's separator between names, is left out.
  bool Excludes(std::string_view relative, bool folder) const;

 private:
  struct Rule {
    std::string pattern;  // folded, without its leading and final "/"
    bool anchored = false;
    bool folders_only = false;
    bool whole_name = false;  // holds no "/": matched against the last name
  };
  std::vector<Rule> rules_;
};

// The patterns of an exclusion file's text: one a line, the line end (LF or
// CR LF) left off; blank lines and lines that begin with "#" are passed
// over.
std::vector<std::string> PatternLines(std::string_view text);

}  // namespace mirvel
