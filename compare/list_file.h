// The list file: one full file path per line, each line ending CR LF.
//
// A line holds the path as native::ToListText makes it: the path's own bytes
// on POSIX, the ANSI code page on Windows. ListWriter::Write and
// ListReader::Next translate, and nowhere else.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "compare/native_fs.h"

namespace mirvel {

inline constexpr char kLineEnd[] = "\r\n";

// The folder that holds the list file at path: "." for a bare name.
std::filesystem::path ListFolder(const std::string& path);

// Whether a file at path would lie inside the directory tree at tree: true
// when path's folder, resolved through links and "..", is tree, resolved the
// same way, or lies below it. False when either cannot be resolved (a folder
// or tree that does not exist): no file can be made in a missing folder, and
// a missing tree holds nothing. A bind mount is seen through: the folder
// counts as inside when any path it can be seen at lies in tree.
bool LiesInsideTree(const std::string& path, const std::string& tree);

// The first of folders where a new file would lie inside neither tree, as
// LiesInsideTree tells; a folder still to be made is judged by the nearest
// folder above it that exists, where it would be made. An empty tree holds
// nothing; an empty folder is the current one. folders.end() when every
// folder lies inside a tree or cannot be reached at all.
std::vector<std::string>::const_iterator FirstFolderOutside(
    const std::vector<std::string>& folders, const std::string& tree,
    const std::string& other_tree);

struct PendingList;

// Writes a list file through a buffer of whole lines, under a fresh name
// beside its path, and puts it in place only when it is complete, or when
// the program ends at once meanwhile (EndListBeingWritten).
class ListWriter {
 public:
  ListWriter() = default;
  ListWriter(const ListWriter&) = delete;
  ListWriter& operator=(const ListWriter&) = delete;
  // Removes the fresh file unless it was put in place.
  ~ListWriter();

  // Creates a new file exclusively in path's folder, under path's name and a
  // random suffix: nothing at path is touched until Commit.
  std::error_code Create(const std::string& path);
  std::error_code Write(std::string_view path);
  // Opens what was written for reading, through this writer's own
  // descriptor: the reader then reads this file, whatever has happened at
  // its path since. Before Commit.
  std::error_code ReadBack(native::ReadOnlyFile& file);
  // Flushes, closes and renames the file onto path; reports any write that
  // failed on the way. On failure the fresh file is removed.
  std::error_code Commit();

  // Where the list is being written, until Commit.
  const std::string& FreshPath() const { return fresh_path_; }
  // How many lines went into the file.
  std::uint64_t Lines() const { return lines_; }

 private:
  // Writes the whole lines the buffer holds.
  std::error_code Flush();
  void Forget();

  std::FILE* file_ = nullptr;  // unbuffered: the file only ever gets whole lines
  std::string path_;
  std::string fresh_path_;  // empty once committed or removed
  std::uint64_t lines_ = 0;
  std::string text_;    // the line being written, as the list holds it
  std::string buffer_;  // whole lines not yet written
  PendingList* pending_ = nullptr;  // while EndListBeingWritten may move the fresh file
};

// For a program that ends at once, or on a signal: puts the list a
// ListWriter is writing in place under its own name, as far as it is
// written, so that no fresh file outlives the program. Safe in a signal
// handler on POSIX, and from any thread. One writer at a time is known.
void EndListBeingWritten();

// Reads a list file through a buffer, one path at a time.
class ListReader {
 public:
  explicit ListReader(const native::ReadOnlyFile& file);
  // The next path, without its line end; false at the end or on an error.
  bool Next(std::string& path);
  // After Next returned false: why, or nothing at the end of the file.
  std::error_code Error() const { return error_; }

 private:
  const native::ReadOnlyFile& file_;
  std::unique_ptr<char[]> buffer_;
  std::uint64_t offset_ = 0;  // of the file, after what the buffer holds
  std::size_t begin_ = 0;     // of what the buffer holds and Next has not taken
  std::size_t end_ = 0;
  std::error_code error_;
};

}  // namespace mirvel
