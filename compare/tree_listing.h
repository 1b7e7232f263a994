// The tree listing: one line per file of a directory tree, into the list file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

#include "compare/native_fs.h"

namespace mirvel {

// The step of a listing that failed.
enum class ListingStep {
  kOpenRoot,         // the root does not exist or cannot be read
  kReadDirectory,    // a directory below the root cannot be read
  kCreateList,       // the list file cannot be created
  kWriteList,        // the list file cannot be written or closed
  kLineBreakInName,  // a path holds CR or LF, so it cannot be a line
  kListInTree,       // the walk met the list file itself
  kNameNotInList,    // the list's code page cannot hold a path
};

struct ListingError {
  ListingStep step;
  std::string path;      // the directory, list file or listed path concerned
  std::error_code error;  // the system's reason; empty for the last three steps
};

// The list file a listing wrote, open for reading through the writer's own
// descriptor, and how many lines it holds: its reader reads that file, whole.
struct ListedFile {
  native::ReadOnlyFile file;
  std::uint64_t lines = 0;
};

// Writes the list file at list_path afresh for the tree under root. Each line
// is a file's full path: root as given (less one final separator), the path
// below it and the name, with one separator between each. Order: depth first,
// each directory's subdirectory trees before its own files, subdirectories
// and files each in ascending byte order of their names.
//
// Regular files are listed, hidden ones too, and links to them; a linked
// directory is entered unless it is already on the chain being walked.
// Dangling links, FIFOs, sockets and devices are not listed.
//
// service_events runs once per directory entered. The list file is replaced,
// never written through a link at its path. A failure part way ends the walk
// at once; the list then holds the lines written before it. Meeting the list
// file itself inside the tree is such a failure. Returns the failure, or
// nothing when the list is complete; then fills listed, when given.
std::optional<ListingError> BuildTree(const std::string& root, const std::string& pattern,
                                      const std::string& list_path,
                                      const std::function<void()>& service_events = {},
                                      ListedFile* listed = nullptr);

// Whether name matches the wildcard pattern: '*' any run of characters, '?'
// one character. "*.*" matches every name, those without a dot too.
bool MatchesPattern(const std::string& name, const std::string& pattern);

}  // namespace mirvel
