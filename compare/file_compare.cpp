/*
 * Compares two files byte by byte, or feeds one to a digest, and reports each outcome as a
 * FileComparison. A pair is opened first, which settles everything that needs no reading: errors,
 * kinds and unequal lengths. Compare then reads both sides in step over a range, and a range that
 * reaches the stated length also checks that both files really end there. FilesEqual runs these
 * steps for a whole pair, while OpenFile does the same opening checks for a single file before
 * Hash. Trouble with a file comes back as kUnreadable with its side and error, apart from a true
 * difference.
 */
#include "compare/file_compare.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace mirvel {
namespace {

class CompareCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "mirvel-compare"; }
  std::string message(int code) const override {
    switch (static_cast<CompareError>(code)) {
      case CompareError::kNotRegularFile: return "это не обычный файл";
      case CompareError::kShrank: return "файл укоротился во время чтения";
      case CompareError::kStopped: return "сравнение прервано";
      case CompareError::kReplaced: return "файл сменился во время проверки";
    }
    return "неизвестная ошибка";
  }
};

FileComparison Outcome(Comparison result) { return {result, Side::kControl, {}}; }

FileComparison Trouble(Side side, std::error_code error) {
  return {Comparison::kUnreadable, side, error};
}

FileComparison Differs(Difference difference) {
  return {Comparison::kDifferent, Side::kControl, {}, difference};
}

// The pair differs first at the byte at offset, counted from 0.
FileComparison DiffersAt(std::uint64_t offset) {
  // The reported position counts from 1: a mismatch in the very first byte is told as byte 1.
  return Differs({Difference::Kind::kBytes, 0, 0, offset + 1});
}

// Where two buffers of count bytes differ first; count when they do not.
// memcmp decides, at its speed; only a block that differs is searched.
std::size_t Mismatch(const char* mine, const char* theirs, std::size_t count) {
  if (std::memcmp(mine, theirs, count) == 0) return count;
  return static_cast<std::size_t>(std::mismatch(mine, mine + count, theirs).first - mine);
}

// What stands at a controlled path that is no regular file. Only named,
// never opened: a second look, which a change meanwhile can only make
// worded otherwise.
FileComparison NotAFile(const std::string& path) {
  std::error_code error;
  // The overload with an error code does not throw; if the look fails, the answer is false and the
  // path is told as kOtherKind.
  const bool folder = std::filesystem::is_directory(native::SystemPath(path), error);
  return Differs({folder ? Difference::Kind::kFolder : Difference::Kind::kOtherKind});
}

}  // namespace

std::error_code make_error_code(CompareError error) {
  // Error categories are compared by address, so every code has to refer to this one instance.
  static const CompareCategory category;
  return {static_cast<int>(error), category};
}

// Each buffer begins on a page boundary and has one byte beyond size, for the read that probes
// past a file's end. For size 16384 the stride is 16385 rounded up to 20480. The spare page pays
// for moving the start: an address 16 past a boundary moves on by 4080, an aligned one by 0.
BufferPair::BufferPair(std::size_t size) {
  constexpr std::size_t kPage = 4096;
  const std::size_t stride = (size + 1 + kPage - 1) / kPage * kPage;
  bytes_ = std::make_unique_for_overwrite<char[]>(2 * stride + kPage);
  const auto address = reinterpret_cast<std::uintptr_t>(bytes_.get());
  char* first = bytes_.get() + (kPage - address % kPage) % kPage;
  buffers_ = {{first, size + 1}, {first + stride, size + 1}};
}

// An empty result means both files are open, regular and of equal length, which Compare relies on.
// The control is examined first, so its trouble is the one told when both sides have some. A
// control that is no regular file is trouble; a controlled path that is none is a difference.
std::optional<FileComparison> OpenPair::Open(const std::string& control_path,
                                             const std::string& controlled_path,
                                             bool control_listed,
                                             const native::Folder* control_folder,
                                             const native::Folder* controlled_folder) {
  if (const std::error_code error = control_.Open(control_path, control_listed, control_folder)) {
    return Trouble(Side::kControl, error);
  }
  if (control_.Replaced()) return Trouble(Side::kControl, CompareError::kReplaced);
  if (!control_.IsRegular()) return Trouble(Side::kControl, CompareError::kNotRegularFile);
  if (const std::error_code error = controlled_.Open(controlled_path, false, controlled_folder)) {
    return Trouble(Side::kControlled, error);
  }
  if (controlled_.Replaced()) return Trouble(Side::kControlled, CompareError::kReplaced);
  if (!controlled_.IsRegular()) return NotAFile(controlled_path);
  if (controlled_.Size() != control_.Size()) {
    return Differs({Difference::Kind::kLength, control_.Size(), controlled_.Size()});
  }
  return std::nullopt;
}

void OpenPair::AdviseSequential() const {
  control_.AdviseSequential();
  controlled_.AdviseSequential();
}

native::InMemory OpenPair::Cached() const {
  constexpr std::uint64_t kSpots = 8;  // and the end
  constexpr std::uint64_t kSpan = std::uint64_t{256} << 10;  // counted at each spot
  if (Length() == 0) return native::InMemory::kYes;
  // The page cache's own count of a span at each spot, the last ending at
  // the end, where it tells: no read, no advice. Counting the whole of a
  // big file took milliseconds.
  const std::uint64_t room = Length() > kSpan ? Length() - kSpan : 0;
  std::uint64_t cached = 0;
  std::uint64_t asked = 0;
  bool counted = true;
  for (std::uint64_t spot = 0; spot <= kSpots && counted; ++spot) {
    for (const native::ReadOnlyFile* file : {&control_, &controlled_}) {
      std::uint64_t in_memory = 0;
      std::uint64_t pages = 0;
      counted = counted && file->PagesInMemory(room / kSpots * spot, kSpan, in_memory, pages);
      cached += in_memory;
      asked += pages;
    }
  }
  // Strictly more than half has to be in memory; an even split counts as kNo.
  if (counted) return 2 * cached > asked ? native::InMemory::kYes : native::InMemory::kNo;
  // Else a one-byte look at each spot, the last byte among them.
  cached = 0;
  asked = 0;
  for (std::uint64_t spot = 0; spot <= kSpots; ++spot) {
    // The division drops a remainder, so the last spot is set apart. For 100 bytes the spots are
    // 0, 12, 24 and so on to 84, then 99.
    const std::uint64_t offset = spot == kSpots ? Length() - 1 : (Length() - 1) / kSpots * spot;
    for (const native::ReadOnlyFile* file : {&control_, &controlled_}) {
      const native::InMemory answer = file->Cached(offset);
      if (answer == native::InMemory::kUnknown) return answer;
      ++asked;
      if (answer == native::InMemory::kYes) ++cached;
    }
  }
  return 2 * cached > asked ? native::InMemory::kYes : native::InMemory::kNo;
}

// Compares the bytes from begin up to, not including, end; begin must not exceed end, as left is
// unsigned. Only the range ending at Length() checks for the real end, so a file split into ranges
// has that done by its final one. Even an empty range there reads one byte, to see that nothing
// follows.
FileComparison OpenPair::Compare(std::uint64_t begin, std::uint64_t end, ReadBuffers buffers,
                                 const BetweenReads& between_reads) const {
  const bool confirms_end = end == Length();
  for (std::uint64_t offset = begin;;) {
    const std::uint64_t left = end - offset;
    if (left == 0 && !confirms_end) return Outcome(Comparison::kEqual);
    // The last read of the file asks for one byte past its stated end.
    const bool last = confirms_end && left < buffers.size() + 1;
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(buffers.size(), left));
    const std::size_t asked = last ? wanted + 1 : wanted;
    std::size_t mine = 0;
    std::size_t theirs = 0;
    if (const std::error_code error =
            control_.ReadAt(offset, buffers.mine.data(), asked, mine, wanted)) {
      return Trouble(Side::kControl, error);
    }
    // Fewer bytes than wanted means the file ended before the length it stated when opened. That
    // is trouble with this side, not a difference.
    if (mine < wanted) return Trouble(Side::kControl, CompareError::kShrank);
    if (const std::error_code error =
            controlled_.ReadAt(offset, buffers.theirs.data(), asked, theirs, wanted)) {
      return Trouble(Side::kControlled, error);
    }
    if (theirs < wanted) return Trouble(Side::kControlled, CompareError::kShrank);
    // Only the wanted bytes are searched here; the extra one may be missing on either side and is
    // judged below.
    if (const std::size_t at = Mismatch(buffers.mine.data(), buffers.theirs.data(), wanted);
        at < wanted) {
      return DiffersAt(offset + at);
    }
    offset += wanted;
    if (last) {
      // A file longer than it stated differs where the other one ends.
      const bool mine_longer = mine > wanted;
      // If just one file goes on, they differ at the byte where the other has ended. If both do,
      // the extra byte is compared first, and the rest is read from just past it.
      if (mine_longer != (theirs > wanted)) return DiffersAt(offset);
      if (!mine_longer) return Outcome(Comparison::kEqual);
      if (buffers.mine[wanted] != buffers.theirs[wanted]) return DiffersAt(offset);
      return CompareToRealEnd(offset + 1, buffers, between_reads);
    }
    // Returning false stops the comparison. The file's last read has returned above, so its bytes
    // are not passed on here.
    if (between_reads && !between_reads(wanted)) return Trouble(Side::kControl, CompareError::kStopped);
  }
}

// Both files held more than they stated: reads on to where both end.
FileComparison OpenPair::CompareToRealEnd(std::uint64_t offset, ReadBuffers buffers,
                                          const BetweenReads& between_reads) const {
  for (;;) {
    // Passes 0, since these bytes lie beyond the stated length, yet still gives the caller a
    // chance to stop a file that keeps growing.
    if (between_reads && !between_reads(0)) return Trouble(Side::kControl, CompareError::kStopped);
    std::size_t mine = 0;
    std::size_t theirs = 0;
    if (const std::error_code error =
            control_.ReadAt(offset, buffers.mine.data(), buffers.size(), mine)) {
      return Trouble(Side::kControl, error);
    }
    if (const std::error_code error =
            controlled_.ReadAt(offset, buffers.theirs.data(), buffers.size(), theirs)) {
      return Trouble(Side::kControlled, error);
    }
    // Only what both reads brought can be compared. If 10 and 7 bytes came and the first 7 agree,
    // the difference is at the eighth, where the shorter file ended.
    const std::size_t both = std::min(mine, theirs);
    if (const std::size_t at = Mismatch(buffers.mine.data(), buffers.theirs.data(), both);
        at < both || mine != theirs) {
      return DiffersAt(offset + at);
    }
    // Equal counts below a full buffer mean both files ended together; a full buffer calls for
    // another read.
    if (mine < buffers.size()) return Outcome(Comparison::kEqual);
    offset += mine;
  }
}

std::optional<FileComparison> OpenFile::Open(const std::string& path, Side side, bool listed,
                                             const native::Folder* folder) {
  // Kept for Hash, which names this side in any trouble it reports.
  side_ = side;
  if (const std::error_code error = file_.Open(path, listed, folder)) return Trouble(side, error);
  if (file_.Replaced()) return Trouble(side, CompareError::kReplaced);
  if (!file_.IsRegular()) {
    if (side == Side::kControlled) return NotAFile(path);
    return Trouble(side, CompareError::kNotRegularFile);
  }
  return std::nullopt;
}

// Reads until a read comes back short, so a file that has grown is digested to its real end. An
// 8-byte file with a 4-byte buffer takes reads of 4, 4 and 0. The buffer must not be empty, or no
// read could be short. Here kEqual only says that the whole file was read; after any other result
// the digest may hold just a part.
FileComparison OpenFile::Hash(FileDigest& digest, std::span<char> buffer,
                              const BetweenReads& between_reads) const {
  for (std::uint64_t offset = 0;;) {
    std::size_t got = 0;
    if (const std::error_code error = file_.ReadAt(offset, buffer.data(), buffer.size(), got)) {
      return Trouble(side_, error);
    }
    digest.Update(buffer.data(), got);
    offset += got;
    if (got < buffer.size()) {
      if (offset < Length()) return Trouble(side_, CompareError::kShrank);
      return Outcome(Comparison::kEqual);
    }
    if (between_reads && !between_reads(got)) return Trouble(side_, CompareError::kStopped);
  }
}

FileComparison FilesEqual(const std::string& control_path, const std::string& controlled_path,
                          const BetweenReads& between_reads) {
  OpenPair pair;
  if (const auto known = pair.Open(control_path, controlled_path)) return *known;
  // Room for a small file in one read, and for a file that states too little.
  constexpr std::uint64_t kLeast = std::uint64_t{16} << 10;
  const auto size = static_cast<std::size_t>(std::clamp(pair.Length() + 1, kLeast, std::uint64_t{kReadSize}));
  // The temporary buffers live until the full expression ends, and so through the whole of
  // Compare.
  return pair.Compare(0, pair.Length(), BufferPair(size).Buffers(), between_reads);
}

}  // namespace mirvel
