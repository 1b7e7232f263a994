/*
 * Turns a digest and a path into a manifest line, and such a line back into both. SumLine writes
 * the separators it is given, so ManifestName has to convert the path first. ParseSumLine does the
 * whole way back itself: it undoes the escapes before it splits the name at "/".
 */
#include "compare/sums/manifest.h"


namespace mirvel {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Undoes the escapes of a name; false on an escape sha256sum does not write.
bool Unescape(std::string_view name, std::string& out) {
  out.clear();
  for (std::size_t at = 0; at < name.size(); ++at) {
    if (name[at] != '\\') {
      out += name[at];
      continue;
    }
    // A backslash that ends the name has nothing to escape, so the name is refused.
    if (++at == name.size()) return false;
    switch (name[at]) {
      case '\\': out += '\\'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      default: return false;
    }
  }
  return true;
}

}  // namespace

std::string ManifestName(std::string_view relative) {
  std::string name(relative);
  if (kSeparator != '/') {
    for (char& c : name) {
      if (c == kSeparator) c = '/';
    }
  }
  return name;
}

std::string SumLine(const Sha256Digest& digest, std::string_view name) {
  static constexpr char kHex[] = "0123456789abcdef";
  // One such character marks the whole line: the name a\b gives a backslash, the digest, two
  // blanks and a\\b.
  const bool escaped = name.find_first_of("\\\n\r") != std::string_view::npos;
  std::string line;
  line.reserve(digest.size() * 2 + name.size() + 4);
  if (escaped) line += '\\';
  for (const unsigned char byte : digest) {
    line += kHex[byte >> 4];
    line += kHex[byte & 15];
  }
  line += "  ";
  for (const char c : name) {
    if (!escaped) {
      line += c;
    } else if (c == '\\') {
      line += "\\\\";
    } else if (c == '\n') {
      line += "\\n";
    } else if (c == '\r') {
      line += "\\r";
    } else {
      line += c;
    }
  }
  line += '\n';
  return line;
}

bool ParseSumLine(std::string_view line, Sha256Digest& digest, std::string& relative) {
  const bool escaped = line.starts_with('\\');
  if (escaped) line.remove_prefix(1);
  constexpr std::size_t kHexDigits = 2 * std::tuple_size_v<Sha256Digest>;
  // After the leading backslash is gone, the shortest line has 64 + 3 = 67 characters, the last a
  // one-character name; the fixed indexes below rely on this.
  if (line.size() < kHexDigits + 3 || line[kHexDigits] != ' ' ||
      (line[kHexDigits + 1] != ' ' && line[kHexDigits + 1] != '*')) {
    return false;
  }
  // A false return from here on can leave digest partly overwritten.
  for (std::size_t i = 0; i < digest.size(); ++i) {
    const int high = HexValue(line[2 * i]);
    const int low = HexValue(line[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    digest[i] = static_cast<unsigned char>(high * 16 + low);
  }
  std::string name;
  if (escaped) {
    if (!Unescape(line.substr(kHexDigits + 2), name)) return false;
  } else {
    name = line.substr(kHexDigits + 2);
  }
  std::string_view rest = name;
  while (rest.starts_with("./")) rest.remove_prefix(2);
  relative.clear();
  for (;;) {
    const std::size_t end = rest.find('/');
    const std::string_view part = rest.substr(0, end);
    // An empty part catches an empty name, "/a", "a//b" and "a/" alike; ".." could lead out of the
    // tree.
    if (part.empty() || part == "." || part == "..") return false;
    // Where the separator is "\", a part holding one would turn into two path levels.
    if (kSeparator != '/' && part.find(kSeparator) != std::string_view::npos) return false;
    if (!relative.empty()) relative += kSeparator;
    relative += part;
    if (end == std::string_view::npos) return true;
    rest.remove_prefix(end + 1);
  }
}

}  // namespace mirvel
