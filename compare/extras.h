// What only the copy holds: its files and folders that the control tree, or
// a manifest, does not name. Found folder by folder during a listing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "compare/tree_listing.h"

namespace mirvel {

class Exclusions;

struct Extra {
  // kUnreadable: a copy's folder
  enum class Kind { kFile, kFolder, kUnreadable };
  std::uint64_t after = 0;  // told once this many pairs are done
  std::string relative;     // below the copy, this system's separator between names
  Kind kind = Kind::kFile;
  std::error_code error;    // for kUnreadable
};

// Whether the copy at copy still holds what it alone held at relative, by
// a fresh look: false once nothing stands there. When the system cannot
// tell, true, with its error.
bool StillInCopy(const std::string& copy, const std::string& relative, std::error_code& error);

// Extras in list order of the copy's walk, each folder's after the pairs it
// comes after: by after, then as the walk meets them (a folder's subtrees
// before its own files, names in listing order).
void SortExtras(std::vector<Extra>& extras);

// Extras of a pair check: after the control's walk has listed a folder, the
// copy's folder of the same path is read and what only it holds noted, a
// folder as one extra. The copy's entries the exclusions leave out are no
// extras; nor is a folder of the copy where the control has a file, which
// the pair already finds.
class CopyExtras {
 public:
  // The copy's own system names at a drive root, in root, are no extras either.
  CopyExtras(std::string copy, const Exclusions* exclusions, RootPassOver* root = nullptr)
      : copy_(std::move(copy)), exclusions_(exclusions), root_(root) {}
  std::optional<ListingError> FolderDone(const ListedFolder& folder);
  std::vector<Extra>& Found() { return found_; }

 private:
  std::string copy_;
  const Exclusions* exclusions_;
  RootPassOver* root_;
  std::vector<Extra> found_;
};

// Extras of a manifest check, found while the copy is listed: a file the
// manifest does not name, a folder it names no file below. Holds the
// manifest's names, and each folder's last pair below it.
class ManifestExtras {
 public:
  // A name of the manifest, checked as the pair-th (from 1): its line among
  // those the exclusions keep.
  void Add(const std::string& relative, std::uint64_t pair);
  // The listing's filters: a folder with no named file below is an extra,
  // and not entered.
  bool LeaveOut(std::string_view relative, bool folder);
  std::optional<ListingError> FolderDone(const ListedFolder& folder);
  std::vector<Extra>& Found() { return found_; }

 private:
  std::uint64_t After(std::string_view folder) const;

  std::unordered_set<std::string> names_;
  std::unordered_map<std::string, std::uint64_t> folders_;  // "" the root
  std::vector<Extra> found_;
};

}  // namespace mirvel
