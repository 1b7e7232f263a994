#include "compare/tree_listing.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "compare/list_file.h"
#include "compare/native_fs.h"
#include "startup/app_folder.h"

namespace mirvel {
namespace {

// A root takes no separator before a name.
std::string Prefix(const std::string& directory) {
  return native::IsRoot(directory) ? directory : directory + kSeparator;
}

class Walker {
 public:
  Walker(ListWriter& list, const std::string& pattern, const std::string& list_path,
         const std::function<void()>& service_events)
      : list_(list), pattern_(pattern), list_path_(list_path), service_events_(service_events) {
    list_name_ = native::PathText(native::SystemPath(list_path).filename());
    if (native::Identify(native::PathText(ListFolder(list_path)), list_folder_)) list_name_.clear();
  }

  // Lists directory, whose entries are read, and the tree below it.
  std::optional<ListingError> ListTree(const std::string& directory,
                                       native::DirectoryEntries& entries) {
    chain_.push_back(entries.id);
    const std::string prefix = Prefix(directory);
    std::optional<ListingError> failure;
    for (const native::Subdirectory& sub : entries.subdirectories) {
      const std::string path = prefix + sub.name;
      native::DirectoryEntries below;
      if (const std::error_code error = native::ReadDirectory(path, below)) {
        failure = ListingError{ListingStep::kReadDirectory, path, error};
        break;
      }
      if (std::find(chain_.begin(), chain_.end(), below.id) != chain_.end()) continue;
      if (service_events_) service_events_();
      Sort(below);
      if ((failure = ListTree(path, below))) break;
    }
    if (!failure) failure = WriteFiles(prefix, entries);
    chain_.pop_back();
    return failure;
  }

  static void Sort(native::DirectoryEntries& entries) {
    std::sort(entries.subdirectories.begin(), entries.subdirectories.end(),
              [](const native::Subdirectory& a, const native::Subdirectory& b) {
                return native::NameBefore(a.name, b.name);
              });
    std::sort(entries.files.begin(), entries.files.end(), native::NameBefore);
  }

 private:
  std::optional<ListingError> WriteFiles(const std::string& prefix,
                                         const native::DirectoryEntries& entries) {
    const bool holds_list = entries.id == list_folder_;
    for (const std::string& name : entries.files) {
      if (!MatchesPattern(name, pattern_)) continue;
      const std::string line = prefix + name;
      if (holds_list && name == list_name_) return ListingError{ListingStep::kListInTree, line, {}};
      if (line.find_first_of("\r\n") != std::string::npos) {
        return ListingError{ListingStep::kLineBreakInName, line, {}};
      }
      if (const std::error_code error = list_.Write(line)) {
        return ListingError{ListingStep::kWriteList, list_path_, error};
      }
    }
    return std::nullopt;
  }

  ListWriter& list_;
  const std::string& pattern_;
  const std::string& list_path_;
  const std::function<void()>& service_events_;
  native::FileId list_folder_;
  std::string list_name_;  // empty when the list's folder is unknown
  std::vector<native::FileId> chain_;
};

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
                                      const std::function<void()>& service_events,
                                      ListedFile* listed) {
  std::string directory = root;
  if (!native::IsRoot(directory) && !directory.empty() && directory.back() == kSeparator) {
    directory.pop_back();
  }
  if (service_events) service_events();
  native::DirectoryEntries entries;
  if (const std::error_code error = native::ReadDirectory(directory, entries)) {
    return ListingError{ListingStep::kOpenRoot, root, error};
  }
  Walker::Sort(entries);

  ListWriter list;
  if (const std::error_code error = list.Create(list_path)) {
    return ListingError{ListingStep::kCreateList, list_path, error};
  }
  auto failure = Walker(list, pattern, list_path, service_events).ListTree(directory, entries);
  if (!failure && listed != nullptr) {
    listed->lines = list.Lines();
    if (const std::error_code error = list.ReadBack(listed->file)) {
      failure = ListingError{ListingStep::kWriteList, list_path, error};
    }
  }
  const std::error_code close_error = list.Close();
  if (!failure && close_error) failure = ListingError{ListingStep::kWriteList, list_path, close_error};
  return failure;
}

}  // namespace mirvel
