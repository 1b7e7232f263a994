/*
 * Finds what only one side of a check holds while a listing runs, and puts it in report order.
 * Both collectors append to a found_ list, giving each entry an after value, the pair count it has
 * to follow; SortExtras orders by that first. CopyExtras reads the copy's folder beside each
 * folder the listing has finished. ManifestExtras has to receive its names through Add before the
 * listing starts, since LeaveOut and FolderDone look them up. Names are compared in folded form,
 * while the extras keep the spelling they were met with.
 */
#include "compare/extras.h"

#include <algorithm>

#include "compare/exclusions.h"
#include "compare/system/native_fs.h"

namespace mirvel {
namespace {

std::string Below(std::string_view folder, const std::string& name) {
  return folder.empty() ? name : std::string(folder) + kSeparator + name;
}

// Names as the system tells them apart.
std::unordered_set<std::string> Folded(const std::vector<std::string>& names) {
  std::unordered_set<std::string> folded;
  for (const std::string& name : names) folded.insert(native::FoldCase(name));
  return folded;
}

// Whether a comes before b in a walk: where they part, a folder's subtree
// comes before a file, names in listing order.
bool WalkBefore(const Extra& a, const Extra& b) {
  // Strips equal leading folders until the paths part or one of them ends. With "/" between names,
  // "a/x" comes before the file "a.txt": at the first step "a" still has a rest, so it counts as a
  // folder, and folders win before names are looked at.
  std::string_view x = a.relative;
  std::string_view y = b.relative;
  for (;;) {
    const std::size_t x_end = x.find(kSeparator);
    const std::size_t y_end = y.find(kSeparator);
    const std::string_view x_name = x.substr(0, x_end);
    const std::string_view y_name = y.substr(0, y_end);
    const bool x_folder = x_end != std::string_view::npos || a.kind != Extra::Kind::kFile;
    const bool y_folder = y_end != std::string_view::npos || b.kind != Extra::Kind::kFile;
    if (x_name != y_name || x_end == std::string_view::npos || y_end == std::string_view::npos) {
      if (x_folder != y_folder) return x_folder;
      return native::NameBefore(std::string(x_name), std::string(y_name));
    }
    x.remove_prefix(x_end + 1);
    y.remove_prefix(y_end + 1);
  }
}

}  // namespace

bool StillInCopy(const std::string& copy, const std::string& relative, std::error_code& error) {
  const std::string path =
      !copy.empty() && copy.back() == kSeparator ? copy + relative : copy + kSeparator + relative;
  native::FileId id;
  error = native::Identify(path, id);
  // Only these two errors prove that nothing stands there. Any other stays in error and the answer
  // is true, so an entry is not declared gone because it could not be looked at.
  if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory) {
    error.clear();
    return false;
  }
  return true;
}

void SortExtras(std::vector<Extra>& extras) {
  std::stable_sort(extras.begin(), extras.end(), [](const Extra& a, const Extra& b) {
    return a.after != b.after ? a.after < b.after : WalkBefore(a, b);
  });
}

std::optional<ListingError> CopyExtras::FolderDone(const ListedFolder& folder) {
  std::string path = copy_;
  if (!folder.relative.empty()) {
    if (!native::IsRoot(path)) path += kSeparator;
    path += folder.relative;
  }
  native::DirectoryEntries copy;
  if (const std::error_code error = native::ReadDirectory(path, copy)) {
    // A folder missing in the copy is told by its files.
    if (error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory) {
      found_.push_back({folder.lines, std::string(folder.relative), Extra::Kind::kUnreadable, error});
    }
    // An empty result even after a failed read: an unreadable folder of the copy becomes an extra
    // of its own and does not end the listing.
    return std::nullopt;
  }
  const auto excluded = [&](const std::string& relative, bool is_folder) {
    return (root_ != nullptr && root_->PassesOver(relative)) ||
           (exclusions_ != nullptr && exclusions_->Excludes(relative, is_folder));
  };
  // Two sets, because the tests differ. A folder of the copy is passed over when the control has a
  // file or a folder of that name, a file only when the control has a file: a copy's file "x"
  // where the control has a folder "x" is still an extra.
  std::unordered_set<std::string> names = Folded(folder.files);
  const std::unordered_set<std::string> files = names;
  for (const native::Subdirectory& sub : folder.subdirectories) names.insert(native::FoldCase(sub.name));
  std::sort(copy.subdirectories.begin(), copy.subdirectories.end(),
            [](const auto& a, const auto& b) { return native::NameBefore(a.name, b.name); });
  std::sort(copy.files.begin(), copy.files.end(), native::NameBefore);
  for (const native::Subdirectory& sub : copy.subdirectories) {
    const std::string relative = Below(folder.relative, sub.name);
    if (names.contains(native::FoldCase(sub.name)) || excluded(relative, true)) continue;
    found_.push_back({folder.lines, relative, Extra::Kind::kFolder, {}});
  }
  for (const std::string& name : copy.files) {
    const std::string relative = Below(folder.relative, name);
    if (files.contains(native::FoldCase(name)) || excluded(relative, false)) continue;
    found_.push_back({folder.lines, relative, Extra::Kind::kFile, {}});
  }
  return std::nullopt;
}

void ManifestExtras::Add(const std::string& relative, std::uint64_t pair) {
  const std::string key = native::FoldCase(relative);
  names_.insert(key);
  // Walks up from the name to the root, raising each folder's last pair. For "a/b/c" as pair 7 it
  // sets "a/b", "a" and finally "", where the npos end stops the loop. The maximum makes the order
  // of the calls irrelevant.
  for (std::size_t end = key.size();;) {
    end = end == 0 ? std::string::npos : key.rfind(kSeparator, end - 1);
    const std::string folder = end == std::string::npos ? std::string{} : key.substr(0, end);
    std::uint64_t& last = folders_[folder];
    last = std::max(last, pair);
    if (end == std::string::npos) return;
  }
}

std::uint64_t ManifestExtras::After(std::string_view folder) const {
  const auto at = folders_.find(native::FoldCase(folder));
  // Pairs count from 1, so 0 sorts the extras of an unknown folder before those that wait for a
  // pair.
  return at == folders_.end() ? 0 : at->second;
}

// Answering true also records the extra, so a second question about the same folder would record
// it twice. Files get false here and are judged in FolderDone.
bool ManifestExtras::LeaveOut(std::string_view relative, bool folder) {
  if (!folder || folders_.contains(native::FoldCase(relative))) return false;
  const std::size_t end = relative.rfind(kSeparator);
  const std::string_view parent = end == std::string_view::npos ? std::string_view{} : relative.substr(0, end);
  found_.push_back({After(parent), std::string(relative), Extra::Kind::kFolder, {}});
  return true;
}

std::optional<ListingError> ManifestExtras::FolderDone(const ListedFolder& folder) {
  for (const std::string& name : folder.files) {
    std::string relative = Below(folder.relative, name);
    if (!names_.contains(native::FoldCase(relative))) {
      found_.push_back({After(folder.relative), std::move(relative), Extra::Kind::kFile, {}});
    }
  }
  return std::nullopt;
}

}  // namespace mirvel
