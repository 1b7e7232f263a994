#include "compare/file_compare.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "compare/native_fs.h"

namespace mirvel {
namespace {

using Block = std::array<char, kBlockSize>;

constexpr char kFillFirst = static_cast<char>(0x88);
constexpr char kFillRest = ' ';

// Resets the part of block from `from` on to the fill.
void Fill(Block& block, std::size_t from) {
  if (from == 0) {
    block[0] = kFillFirst;
    from = 1;
  }
  std::fill(block.begin() + static_cast<std::ptrdiff_t>(from), block.end(), kFillRest);
}

class CompareCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "mirvel-compare"; }
  std::string message(int code) const override {
    switch (static_cast<CompareError>(code)) {
      case CompareError::kNotRegularFile: return "это не обычный файл";
      case CompareError::kShrank: return "файл укоротился во время чтения";
    }
    return "неизвестная ошибка";
  }
};

FileComparison Outcome(Comparison result) { return {result, Side::kControl, {}}; }

FileComparison Trouble(Side side, std::error_code error) {
  return {Comparison::kUnreadable, side, error};
}

// Reads the `expected` bytes of the block at offset, those up to the length
// the file had when opened, and leaves the fill after them. A file that ends
// sooner has shrunk under the reader.
std::error_code ReadBlock(const native::ReadOnlyFile& file, std::uint64_t offset,
                          std::size_t expected, Block& block) {
  std::size_t got = 0;
  if (const std::error_code error = file.ReadAt(offset, block.data(), expected, got)) {
    return error;
  }
  if (got < expected) return CompareError::kShrank;
  if (got < block.size()) Fill(block, got);
  return {};
}

}  // namespace

std::error_code make_error_code(CompareError error) {
  static const CompareCategory category;
  return {static_cast<int>(error), category};
}

FileComparison FilesEqual(const std::string& control_path, const std::string& controlled_path,
                          const std::function<void()>& between_blocks) {
  native::ReadOnlyFile control;
  if (const std::error_code error = control.Open(control_path)) {
    return Trouble(Side::kControl, error);
  }
  if (!control.IsRegular()) {
    return Trouble(Side::kControl, CompareError::kNotRegularFile);
  }
  native::ReadOnlyFile controlled;
  if (const std::error_code error = controlled.Open(controlled_path)) {
    return Trouble(Side::kControlled, error);
  }
  if (!controlled.IsRegular() || controlled.Size() != control.Size()) {
    return Outcome(Comparison::kDifferent);
  }

  const std::uint64_t length = control.Size();
  Block mine;
  Block theirs;
  for (std::uint64_t offset = 0; offset < length; offset += kBlockSize) {
    if (offset != 0 && between_blocks) between_blocks();
    const auto expected = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize, length - offset));
    if (const std::error_code error = ReadBlock(control, offset, expected, mine)) {
      return Trouble(Side::kControl, error);
    }
    if (const std::error_code error = ReadBlock(controlled, offset, expected, theirs)) {
      return Trouble(Side::kControlled, error);
    }
    if (std::memcmp(mine.data(), theirs.data(), kBlockSize) != 0) return Outcome(Comparison::kDifferent);
  }
  return Outcome(Comparison::kEqual);
}

}  // namespace mirvel
