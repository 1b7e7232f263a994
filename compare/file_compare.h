// Byte-for-byte comparison of two files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <system_error>

#include "compare/system/native_fs.h"

namespace mirvel {

// Two files are equal when they have the same length and every block of
// 5000 bytes, each padded with the same fill after the end, is the same:
// that is, the same bytes. Reads are sized for speed, not by blocks.
inline constexpr std::size_t kReadSize = std::size_t{1} << 20;  // the most one read asks

enum class Comparison {
  kEqual,       // same length, same bytes
  kDifferent,   // the lengths or the bytes differ, or the controlled path is no regular file
  kUnreadable,  // a file could not be opened or read, or the comparison was stopped
};

enum class Side { kControl, kControlled };

// Reasons of the comparison's own, beside the system's.
enum class CompareError {
  kNotRegularFile = 1,  // the path names a directory, FIFO, socket or device
  kShrank,              // the file ended early while it was read
  kStopped,             // the caller stopped the comparison part way
  kReplaced,            // another file took the path's place during the run
};
std::error_code make_error_code(CompareError error);

// How two files differ, for kDifferent.
struct Difference {
  enum class Kind {
    kUnknown,    // not said
    kLength,     // the lengths differ; nothing was read
    kBytes,      // the same length, and the byte at first differs
    kFolder,     // the controlled path is a folder
    kOtherKind,  // the controlled path is a FIFO, socket or device
    kDigest,     // the controlled file's digest is another
  } kind = Kind::kUnknown;
  std::uint64_t control_length = 0;     // for kLength
  std::uint64_t controlled_length = 0;  // for kLength
  std::uint64_t first = 0;  // for kBytes: the first byte that differs, counted from 1 as cmp counts
  bool operator==(const Difference&) const = default;
};

struct FileComparison {
  Comparison result = Comparison::kUnreadable;
  // For kUnreadable: which file, and the system's reason.
  Side side = Side::kControl;
  std::error_code error;
  Difference difference = {};  // for kDifferent
};

// Runs between two reads with the bytes of each file compared since the
// last call; returns false to stop the comparison.
using BetweenReads = std::function<bool(std::uint64_t compared)>;

// Two buffers of equal size for one comparison; each holds size + 1 bytes,
// the one beyond for the read that confirms a file's end.
struct ReadBuffers {
  std::span<char> mine;
  std::span<char> theirs;
  std::size_t size() const { return mine.size() - 1; }
};

// The memory of a ReadBuffers for reads of up to size bytes, each buffer
// page-aligned: the system copies into aligned memory much faster.
class BufferPair {
 public:
  explicit BufferPair(std::size_t size);
  ReadBuffers Buffers() const { return buffers_; }

 private:
  std::unique_ptr<char[]> bytes_;
  ReadBuffers buffers_;
};

// The control file and the controlled file, open read-only, with lengths
// that agree. Both are closed when it goes.
class OpenPair {
 public:
  // Opens the control file, then the controlled file. Returns the outcome
  // when it is known without reading (a file missing or not regular,
  // lengths that differ); else nothing, and the pair is ready to compare.
  // control_listed: the listing has just seen the control file as a regular
  // file, so it is opened without looking first. The folders, when given,
  // are those the paths lie in: each file is then opened by its name there.
  std::optional<FileComparison> Open(const std::string& control_path,
                                     const std::string& controlled_path,
                                     bool control_listed = false,
                                     const native::Folder* control_folder = nullptr,
                                     const native::Folder* controlled_folder = nullptr);
  // The length both files state.
  std::uint64_t Length() const { return control_.Size(); }
  void AdviseSequential() const;
  // Whether the pair is mostly in memory: kYes when more than half of a few
  // spots spread over both files are, as the page cache counts their pages
  // or, where it will not say, as a read that does not wait for the disk
  // finds them; kUnknown when the system cannot tell.
  native::InMemory Cached() const;

  // Compares the bytes in [begin, end) of both files, in order. The range
  // that ends at Length() asks its last read for one byte more: a file
  // longer than it states is compared to its real end, never taken as
  // equal unread. A read that comes back short of the stated length is
  // kShrank. Safe to call for disjoint ranges from several threads.
  FileComparison Compare(std::uint64_t begin, std::uint64_t end, ReadBuffers buffers,
                         const BetweenReads& between_reads = {}) const;

 private:
  FileComparison CompareToRealEnd(std::uint64_t offset, ReadBuffers buffers,
                                  const BetweenReads& between_reads) const;

  native::ReadOnlyFile control_;
  native::ReadOnlyFile controlled_;
};

// A file's SHA-256.
using Sha256Digest = std::array<unsigned char, 32>;

// A digest of bytes fed to it in order; the hashing seam makes them.
class FileDigest {
 public:
  virtual ~FileDigest() = default;
  virtual void Update(const char* bytes, std::size_t count) = 0;
  virtual Sha256Digest Finish() = 0;
};
using DigestMaker = std::unique_ptr<FileDigest> (*)();

// One file of a side, open read-only, to be hashed; closed when it goes.
class OpenFile {
 public:
  // Opens path. Returns the outcome when it is known without reading: the
  // file cannot be opened, or is no regular file (a control file that is
  // none cannot be read; a controlled one differs, as in a pair); else
  // nothing. listed and folder: as for OpenPair::Open.
  std::optional<FileComparison> Open(const std::string& path, Side side, bool listed = false,
                                     const native::Folder* folder = nullptr);
  std::uint64_t Length() const { return file_.Size(); }
  void AdviseSequential() const { file_.AdviseSequential(); }
  // Feeds the whole file, to its real end, to digest: kEqual once hashed.
  // A file that ends before its stated length is kShrank.
  FileComparison Hash(FileDigest& digest, std::span<char> buffer,
                      const BetweenReads& between_reads = {}) const;

 private:
  native::ReadOnlyFile file_;
  Side side_ = Side::kControl;
};

// Compares the control file with the controlled file, both opened read-only
// and closed again on every path. Lengths are compared before any byte is
// read, then the bytes, up to kReadSize at a time. between_reads, when set,
// runs between reads.
FileComparison FilesEqual(const std::string& control_path, const std::string& controlled_path,
                          const BetweenReads& between_reads = {});

}  // namespace mirvel

template <>
struct std::is_error_code_enum<mirvel::CompareError> : std::true_type {};
