// Byte-for-byte comparison of two files.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <system_error>

namespace mirvel {

inline constexpr std::size_t kBlockSize = 5000;

enum class Comparison {
  kEqual,       // same length, same bytes
  kDifferent,   // the lengths or the bytes differ, or the controlled path is no regular file
  kUnreadable,  // a file could not be opened or read
};

enum class Side { kControl, kControlled };

// Reasons of the comparison's own, beside the system's.
enum class CompareError {
  kNotRegularFile = 1,  // the path names a directory, FIFO, socket or device
  kShrank,              // the file ended early while it was read
};
std::error_code make_error_code(CompareError error);

struct FileComparison {
  Comparison result = Comparison::kUnreadable;
  // For kUnreadable: which file, and the system's reason.
  Side side = Side::kControl;
  std::error_code error;
};

// Compares the control file with the controlled file, both opened read-only
// and closed again on every path. Lengths are compared before any byte is
// read; then blocks of kBlockSize bytes, each buffer reset to the fill before
// its read, are compared whole. between_blocks, when set, runs between blocks.
FileComparison FilesEqual(const std::string& control_path, const std::string& controlled_path,
                          const std::function<void()>& between_blocks = {});

}  // namespace mirvel

template <>
struct std::is_error_code_enum<mirvel::CompareError> : std::true_type {};
