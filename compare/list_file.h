// The list file, in one of two forms. TREE.DAT's: one full file path per
// line, each line ending CR LF, the path as native::ToListText makes it (the
// path's own bytes on POSIX, the ANSI code page on Windows). The private
// form, which no one else reads: each path as the engine holds it (UTF-8 on
// Windows), ended by a NUL byte, so that it holds any name. ListWriter::Write
// and ListReader::Next translate, and nowhere else.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "compare/system/native_fs.h"

namespace mirvel {

inline constexpr char kLineEnd[] = "\r\n";

enum class ListForm {
  kLines,     // TREE.DAT's
  kPrivate,   // NUL-ended, any name
  kRawLines,  // lines taken as their bytes, as a manifest's; read only
};

// Why a path is no line of a list in TREE.DAT's form.
enum class NameFault {
  kNone,
  kLineBreak,        // it holds CR or LF
  kOutsideCodePage,  // the list's code page cannot hold it exactly
  kFolderNotInCopy,  // a folder reached through a link, which the copy lacks:
                     // one record for it, its path ending in a separator
};

// A file's path the list could not hold, or a folder's record, and where it
// stands in the list: after the first `after` lines.
struct ListGap {
  std::uint64_t after = 0;
  std::string path;
  NameFault fault = NameFault::kNone;
};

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

// A digest of a list's bytes, to tell later that a kept list still holds
// every byte written: a polynomial over the bytes, seven at a time, modulo
// the prime p = 2^61 - 1, at a point chosen at random for each list and held
// only in memory. Other bytes of the same count n match with a chance of at
// most (n / 7 + 1) / p, however they were chosen without knowing the point.
class ListDigest {
 public:
  // No digest: equal to none.
  ListDigest() = default;
  // At a fresh random point.
  static ListDigest AtRandomPoint();
  void Update(std::string_view bytes);
  // A digest of no bytes yet at this one's point, to digest the same list again.
  ListDigest Restarted() const { return ListDigest(point_); }
  // Whether both digested the same count of bytes to the same value, at one point.
  bool operator==(const ListDigest& other) const;

 private:
  explicit ListDigest(std::uint64_t point) : point_(point) {}
  void Add(std::uint64_t chunk);

  std::uint64_t point_ = 0;    // 0 for no digest
  std::uint64_t value_ = 0;
  std::uint64_t count_ = 0;    // bytes digested
  std::uint64_t pending_ = 0;  // the bytes of a chunk not yet whole
};

// Feeds the whole of file, from its start, to digest.
std::error_code DigestWhole(const native::ReadOnlyFile& file, ListDigest& digest);

struct PendingList;

// A file written under a fresh name beside its path, through a buffer of
// whole records, and put in place only when it is complete. A file made
// kept_on_end is put in place as far as it is written when the program ends
// at once meanwhile (EndListBeingWritten); any other is removed then.
class FreshFile {
 public:
  explicit FreshFile(bool kept_on_end = false) : kept_on_end_(kept_on_end) {}
  FreshFile(const FreshFile&) = delete;
  FreshFile& operator=(const FreshFile&) = delete;
  // Removes the fresh file unless it was put in place.
  ~FreshFile();

  // Creates a new file exclusively in path's folder, under path's name and a
  // random suffix: nothing at path is touched until Commit.
  std::error_code Create(const std::string& path);
  // Adds one whole record; the file only ever gets whole records.
  std::error_code Write(std::string_view record);
  // Writes what the buffer holds, and flushes the stream.
  std::error_code Flush();
  // The stream, open for reading too; until Commit.
  std::FILE* Stream() const { return file_; }
  // Flushes, closes and renames the file onto path; reports any write that
  // failed on the way. On failure the fresh file is removed.
  std::error_code Commit();
  // Where the file is being written, until Commit.
  const std::string& FreshPath() const { return fresh_path_; }

 private:
  void Forget();

  bool kept_on_end_;
  std::FILE* file_ = nullptr;  // unbuffered: the buffer below is the only one
  std::string path_;
  std::string fresh_path_;  // empty once committed or removed
  std::string buffer_;      // whole records not yet written
  PendingList* pending_ = nullptr;  // while EndListBeingWritten may move or remove the fresh file
};

// Writes a list file under a fresh name beside its path, and puts it in
// place only when it is complete, or when the program ends at once meanwhile.
class ListWriter {
 public:
  std::error_code Create(const std::string& path, ListForm form = ListForm::kLines) {
    form_ = form;
    return file_.Create(path);
  }
  // Why this list cannot hold path, or kNone.
  NameFault Fault(std::string_view path);
  // Writes path as the next entry. One the list cannot hold is not written:
  // fault then says why.
  std::error_code Write(std::string_view path, NameFault& fault);
  // Opens what was written for reading, through this writer's own
  // descriptor: the reader then reads this file, whatever has happened at
  // its path since. Before Commit.
  std::error_code ReadBack(native::ReadOnlyFile& file);
  std::error_code Commit() { return file_.Commit(); }

  // Where the list is being written, until Commit.
  const std::string& FreshPath() const { return file_.FreshPath(); }
  // How many lines went into the file.
  std::uint64_t Lines() const { return lines_; }
  // Of every byte written.
  const ListDigest& Digest() const { return digest_; }

 private:
  NameFault Encode(std::string_view path, std::error_code& error);

  FreshFile file_{true};
  ListForm form_ = ListForm::kLines;
  std::uint64_t lines_ = 0;
  ListDigest digest_ = ListDigest::AtRandomPoint();  // of what was written
  std::string text_;  // the entry being written, as the list holds it, with its end
};

// For a program that ends at once, or on a signal: puts the list a
// ListWriter is writing in place under its own name, as far as it is
// written, and removes the fresh file of another FreshFile (a manifest
// being written), so that no fresh file outlives the program. Safe in a
// signal handler on POSIX, and from any thread. One writer of each kind at a
// time is known.
void EndListBeingWritten();

// Reads a list file of a form through a buffer, one path at a time, and
// gives each of gaps, when given, at its place among them. Every byte read
// goes to digest, when given.
class ListReader {
 public:
  explicit ListReader(const native::ReadOnlyFile& file, ListForm form = ListForm::kLines,
                      const std::vector<ListGap>* gaps = nullptr, ListDigest* digest = nullptr);
  // The next path, without its line end; false at the end or on an error.
  bool Next(std::string& path);
  // Why the path Next gave last stands in no line: kNone for a line's path.
  NameFault Fault() const { return fault_; }
  // After Next returned false: why, or nothing at the end of the file.
  std::error_code Error() const { return error_; }
  // Whether the line Next gave last had its line end.
  bool Ended() const { return ended_; }

 private:
  const native::ReadOnlyFile& file_;
  const ListForm form_;
  const std::vector<ListGap>* gaps_;
  ListDigest* digest_;
  std::size_t next_gap_ = 0;
  std::uint64_t lines_ = 0;  // read so far
  NameFault fault_ = NameFault::kNone;
  std::unique_ptr<char[]> buffer_;
  std::uint64_t offset_ = 0;  // of the file, after what the buffer holds
  std::size_t begin_ = 0;     // of what the buffer holds and Next has not taken
  std::size_t end_ = 0;
  std::error_code error_;
  bool ended_ = true;
};

}  // namespace mirvel
