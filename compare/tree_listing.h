// The tree listing: one line per file of a directory tree, into the list file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "compare/list_file.h"
#include "compare/system/native_fs.h"

namespace mirvel {

class Exclusions;

// The step of a listing that failed.
enum class ListingStep {
  kOpenRoot,         // the root does not exist or cannot be read
  kReadDirectory,    // a directory below the root cannot be read
  kCreateList,       // the list file cannot be created
  kWriteList,        // the list file cannot be written or closed
  kLineBreakInName,  // the root's path holds CR or LF, so it cannot begin a line
  kListInTree,       // the walk met the list file itself
  kCannotTellApart,  // a directory's identity repeats one it cannot be proved to be
  kDirectoryChanged, // a directory read again after its subtrees is another one
  kListNotAFile,     // a link, folder or other kind stands at the list's path
  kNameNotInList,    // the list's code page cannot hold the root's path
};

struct ListingError {
  ListingStep step;
  std::string path;      // the directory, list file or listed path concerned
  std::error_code error;  // the system's reason, when the system gave one
};

// The list file a listing wrote, open for reading through the writer's own
// descriptor, its form, how many lines it holds and the paths it could not
// hold, each at its place: its reader reads that file, whole. id is who the
// file is, and digest what it holds, to tell later whether the list's path
// still names it, unchanged.
struct ListedFile {
  native::ReadOnlyFile file;
  ListForm form = ListForm::kLines;
  std::uint64_t lines = 0;
  std::vector<ListGap> gaps;
  native::FileId id;
  ListDigest digest;
};

// A folder of a listing once its own files are written, after its subtrees.
// Paths below the root use the listing's separator; the root's is "".
struct ListedFolder {
  std::string_view relative;    // below the root
  const std::vector<native::Subdirectory>& subdirectories;  // entered, in order
  const std::vector<std::string>& files;                    // listed, in order
  std::uint64_t lines;          // entries so far, lines and gaps, this folder's included
};

// What the copy holds at a folder link's path, against the copy's folder at
// the path where the link's target was first listed.
enum class LinkedCopy {
  kSame,     // that very folder (device and inode): passed over as listed
  kNothing,  // nothing: one record for the folder (NameFault::kFolderNotInCopy)
  kOther,    // another folder, or anything else: the link is walked at its path
};


// Names passed over in a tree's root alone, such as the system's own at a
// drive root (native::SystemRootNames), compared as the system tells names
// apart; those met are kept, each once, as the root spells them.
class RootPassOver {
 public:
  explicit RootPassOver(const std::vector<std::string>& names);
  bool Any() const { return !names_.empty(); }
  // Whether relative, below the root, is one of those names in the root
  // itself; one that is is kept as met.
  bool PassesOver(std::string_view relative);
  const std::vector<std::string>& Met() const { return met_; }

 private:
  std::vector<std::string> names_;  // folded
  std::vector<std::string> met_;
};

// What a listing leaves out, in one plain struct: each filter given is
// checked by Skips, in this order, and the first that leaves an entry out
// decides. A folder left out is not entered.
struct ListingFilters {
  // A file the walk of tree must never list, the manifest being written
  // say, met through a link to its folder: who it is and its name; met is
  // set to the path it stood at.
  struct OwnFile {
    std::string tree;
    native::FileId id;
    std::string name;
    std::optional<std::string>* met = nullptr;
  };
  std::optional<OwnFile> own_file;
  // Names passed over in the root alone.
  RootPassOver* root = nullptr;
  // The user's exclusions; excluded, when given, counts what they leave out.
  const Exclusions* exclusions = nullptr;
  std::uint64_t* excluded = nullptr;
  // The caller's own filter, last: the folders a manifest names no file below, say.
  std::function<bool(std::string_view relative, bool folder)> also;

  // Whether any filter is given.
  bool Any() const;
  // Whether a filter may leave a path out for its place, not its name alone
  // (an exclusion that begins with "/" or holds a "/" or "**"): then a link
  // to a folder in which anything was left out is walked even where the
  // copy holds the same folder there.
  bool ByPlace() const;
  // Whether the file or folder at relative, below the root, is left out.
  bool Skips(std::string_view relative, bool folder) const;
};

// What a caller may add to a listing: what it leaves out, a look at each
// folder when it is done, and the copy's side of folder links. All are
// optional.
struct ListingHooks {
  ListingFilters filters;
  // For a folder at relative reached through a link, whose target is listed
  // already under first: what the copy holds at relative. Without it such a
  // folder is passed over, as where there is no copy.
  std::function<LinkedCopy(std::string_view relative, std::string_view first)> linked_copy;
  // Each folder once listed, the root last; a failure it returns ends the walk.
  std::function<std::optional<ListingError>(const ListedFolder&)> folder_done;
};

// Writes the list file at list_path afresh for the tree under root. Each line
// is a file's full path: root as given (less one final separator), the path
// below it and the name, with one separator between each. Order: depth first,
// each directory's subdirectory trees before its own files, subdirectories
// and files each in ascending byte order of their names.
//
// Regular files are listed, hidden ones too, and links to them. Every real
// subdirectory is entered; one whose identity (device and inode) repeats a
// directory on the chain being walked ends the walk (kCannotTellApart). A
// directory reached through a link is never entered when it is on the chain
// (a loop); when it is already listed it is entered only as hooks'
// linked_copy says (without it, never); else it is entered. Both are proved
// by its resolved path and its identity; a case that cannot be told apart
// ends the walk too, as does a link that opens another directory than the
// one at its resolved path (a /proc link). Dangling links, FIFOs, sockets
// and devices are not listed.
//
// The walk keeps on its own stack only the chain: each directory's
// subdirectory names; a directory's files are read again after its subtrees.
//
// In TREE.DAT's form a path the list cannot hold (a line break in it, or on
// Windows a name outside the code page) is not written: it goes to the gaps
// at its place, one path each; a folder the list cannot name is walked as
// any other, each of its files a gap. A root the list cannot hold ends the
// walk (kLineBreakInName, kNameNotInList). The private form holds every path.
//
// service_events runs once per directory entered. The list is written under
// a fresh name in list_path's folder and renamed onto list_path only when it
// is complete; a link, folder or other kind at list_path is refused and left
// alone. A failure part way ends the walk at once and removes the fresh file,
// leaving list_path as it was; a program that ends at once meanwhile puts
// what is written in place (EndListBeingWritten). Meeting the fresh file
// inside the tree is such a failure. Returns the failure, or nothing when
// the list is complete; then fills listed, when given. hooks, when given,
// filter and watch the walk.
std::optional<ListingError> BuildTree(const std::string& root, const std::string& list_path,
                                      const std::function<void()>& service_events = {},
                                      ListedFile* listed = nullptr,
                                      const ListingHooks* hooks = nullptr,
                                      ListForm form = ListForm::kLines);

}  // namespace mirvel
