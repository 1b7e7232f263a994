#include "compare/named_pairs.h"

#include <filesystem>
#include <system_error>

#include "compare/system/native_fs.h"
#include "compare/system/paths.h"
#include "compare/texts.h"

namespace mirvel {
namespace {

bool IsSeparator(char c) { return c == '/' || (kSeparator == '\\' && c == '\\'); }

// The path of one entry: this system's separators, one between names, empty
// and "." names out. A leading separator stays, for Refusal to see.
std::string PathOf(std::string_view entry) {
  std::string path;
  if (!entry.empty() && IsSeparator(entry.front())) path += kSeparator;
  for (std::size_t begin = 0; begin < entry.size();) {
    std::size_t end = begin;
    while (end < entry.size() && !IsSeparator(entry[end])) ++end;
    const std::string_view name = entry.substr(begin, end - begin);
    if (!name.empty() && name != ".") {
      if (!path.empty() && path.back() != kSeparator) path += kSeparator;
      path += name;
    }
    begin = end + 1;
  }
  return path;
}

// The path a record names, or the entry itself when it is none; false for
// a record that names no pair.
bool Named(std::string_view entry, bool verbose, std::string_view& path) {
  path = entry;
  for (const FindingKind& kind : FindingKinds()) {
    const std::string prefix = std::string(kind.record) + '\t';
    if (!entry.starts_with(prefix)) continue;
    if (kind.outcome == RunOutcome::kExtraInCopy) return false;
    path.remove_prefix(prefix.size());
    if ((verbose ? kind.verbose : kind.plain) != FindingKind::Tail::kNone) {
      if (const std::size_t tab = path.rfind('\t'); tab != std::string_view::npos) {
        path = path.substr(0, tab);
      }
    }
    break;
  }
  return true;
}

}  // namespace

std::vector<NamedPath> ReadNamedPaths(std::string_view text, bool nul_ended, bool verbose) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const char end = nul_ended ? '\0' : '\n';
  std::vector<NamedPath> paths;
  std::uint64_t line = 0;
  for (std::size_t begin = 0; begin < text.size();) {
    std::size_t stop = text.find(end, begin);
    if (stop == std::string_view::npos) stop = text.size();
    std::string_view entry = text.substr(begin, stop - begin);
    begin = stop + 1;
    ++line;
    if (!nul_ended && entry.ends_with('\r')) entry.remove_suffix(1);
    std::string_view named;
    if (entry.empty() || !Named(entry, verbose, named)) continue;
    if (std::string path = PathOf(named); !path.empty()) paths.push_back({std::move(path), line});
  }
  return paths;
}

bool ListedBefore(std::string_view a, std::string_view b) {
  for (;;) {
    const std::size_t a_end = a.find(kSeparator);
    const std::size_t b_end = b.find(kSeparator);
    const bool a_file = a_end == std::string_view::npos;
    const bool b_file = b_end == std::string_view::npos;
    // A folder's subfolder trees come before its files.
    if (a_file != b_file) return b_file;
    const std::string a_name(a.substr(0, a_end));
    const std::string b_name(b.substr(0, b_end));
    if (native::NameBefore(a_name, b_name)) return true;
    if (native::NameBefore(b_name, a_name) || a_file) return false;
    a.remove_prefix(a_end + 1);
    b.remove_prefix(b_end + 1);
  }
}

const char* Refusal(const std::string& root, const std::string& relative) {
  const bool drive = relative.size() >= 2 && relative[1] == ':' && kSeparator == '\\';
  if (relative.empty() || relative.front() == kSeparator || drive) return texts::kNamedAbsolute;
  // No name holds a NUL: the system would take the path as ending there.
  if (relative.find('\0') != std::string::npos) return texts::kNamedNul;
  for (std::size_t begin = 0; begin <= relative.size();) {
    std::size_t end = relative.find(kSeparator, begin);
    if (end == std::string::npos) end = relative.size();
    if (relative.compare(begin, end - begin, "..") == 0) return texts::kNamedParent;
    begin = end + 1;
  }
  // Resolved as far as it exists: a link on the way, the file's own among
  // them, must lead to a place inside the tree resolved the same way.
  std::error_code error;
  const std::filesystem::path tree = std::filesystem::canonical(native::SystemPath(root), error);
  if (error) return nullptr;  // the run finds the tree unusable itself
  const std::filesystem::path path =
      std::filesystem::weakly_canonical(tree / native::SystemPath(relative), error);
  if (error) return nullptr;  // what cannot be resolved cannot be opened either
  return PathWithin(path, tree) ? nullptr : texts::kNamedThroughLink;
}

}  // namespace mirvel
