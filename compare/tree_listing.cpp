#include "compare/tree_listing.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <utility>
#include <vector>

#include "compare/native_fs.h"
#include "startup/app_folder.h"

namespace mirvel {
namespace {

// A root is a path of separators only; it takes no separator before a name.
bool IsRoot(const std::string& path) {
  return !path.empty() && path.find_first_not_of(kSeparator) == std::string::npos;
}

std::string Prefix(const std::string& directory) {
  return IsRoot(directory) ? directory : directory + kSeparator;
}

std::error_code LastError() { return {errno, std::generic_category()}; }

// Closes a list file on every path out of the walk.
struct ListFile {
  std::FILE* file = nullptr;
  ~ListFile() {
    if (file != nullptr) std::fclose(file);
  }
};

class Walker {
 public:
  Walker(std::FILE* list, const std::string& pattern, const std::string& list_path,
         const std::function<void()>& service_events)
      : list_(list), pattern_(pattern), list_path_(list_path), service_events_(service_events) {}

  // Lists directory, whose entries are read, and the tree below it.
  std::optional<ListingError> ListTree(const std::string& directory,
                                       native::DirectoryEntries& entries) {
    chain_.push_back(entries.id);
    const std::string prefix = Prefix(directory);
    std::optional<ListingError> failure;
    for (const std::string& name : entries.subdirectories) {
      const std::string path = prefix + name;
      if (service_events_) service_events_();
      native::DirectoryEntries below;
      if (const std::error_code error = native::ReadDirectory(path, below)) {
        failure = ListingError{ListingStep::kReadDirectory, path, error};
        break;
      }
      if (std::find(chain_.begin(), chain_.end(), below.id) != chain_.end()) continue;
      Sort(below);
      if ((failure = ListTree(path, below))) break;
    }
    if (!failure) failure = WriteFiles(prefix, entries);
    chain_.pop_back();
    return failure;
  }

  static void Sort(native::DirectoryEntries& entries) {
    std::sort(entries.subdirectories.begin(), entries.subdirectories.end());
    std::sort(entries.files.begin(), entries.files.end());
  }

 private:
  std::optional<ListingError> WriteFiles(const std::string& prefix,
                                         const native::DirectoryEntries& entries) {
    for (const std::string& name : entries.files) {
      if (!MatchesPattern(name, pattern_)) continue;
      if ((prefix + name).find_first_of("\r\n") != std::string::npos) {
        return ListingError{ListingStep::kLineBreakInName, prefix + name, {}};
      }
      if (std::fputs(prefix.c_str(), list_) < 0 || std::fputs(name.c_str(), list_) < 0 ||
          std::fputs(kLineEnd, list_) < 0) {
        return ListingError{ListingStep::kWriteList, list_path_, LastError()};
      }
    }
    return std::nullopt;
  }

  std::FILE* list_;
  const std::string& pattern_;
  const std::string& list_path_;
  const std::function<void()>& service_events_;
  std::vector<native::DirectoryId> chain_;
};

// Creates the list file afresh: whatever stands at its path, a link
// included, is removed first, and the file is created exclusively.
std::optional<ListingError> CreateList(const std::string& list_path, ListFile& list) {
  std::error_code error;
  const auto status = std::filesystem::symlink_status(list_path, error);
  if (std::filesystem::exists(status) && !std::filesystem::is_directory(status)) {
    std::filesystem::remove(list_path, error);
    if (error) return ListingError{ListingStep::kCreateList, list_path, error};
  }
  list.file = std::fopen(list_path.c_str(), "wbx");
  if (list.file == nullptr) return ListingError{ListingStep::kCreateList, list_path, LastError()};
  std::setvbuf(list.file, nullptr, _IOFBF, 1 << 16);
  return std::nullopt;
}

}  // namespace

bool MatchesPattern(const std::string& name, const std::string& pattern) {
  if (pattern == "*.*" || pattern == "*") return true;
  // Classic wildcard matching with one point to come back to.
  std::size_t n = 0, p = 0, star = std::string::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::optional<ListingError> BuildTree(const std::string& root, const std::string& pattern,
                                      const std::string& list_path,
                                      const std::function<void()>& service_events) {
  std::string directory = root;
  if (!IsRoot(directory) && !directory.empty() && directory.back() == kSeparator) {
    directory.pop_back();
  }
  if (service_events) service_events();
  native::DirectoryEntries entries;
  if (const std::error_code error = native::ReadDirectory(directory, entries)) {
    return ListingError{ListingStep::kOpenRoot, root, error};
  }
  Walker::Sort(entries);

  ListFile list;
  if (auto failure = CreateList(list_path, list)) return failure;
  auto failure = Walker(list.file, pattern, list_path, service_events).ListTree(directory, entries);
  std::FILE* file = std::exchange(list.file, nullptr);
  std::error_code close_error;
  if (std::fflush(file) != 0 || std::ferror(file) != 0) close_error = LastError();
  if (std::fclose(file) != 0 && !close_error) close_error = LastError();
  if (!failure && close_error) failure = ListingError{ListingStep::kWriteList, list_path, close_error};
  return failure;
}

}  // namespace mirvel
