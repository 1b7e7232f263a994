#include "compare/list_file.h"

#include <cerrno>
#include <filesystem>
#include <utility>

namespace mirvel {
namespace {

constexpr std::size_t kBufferSize = 1 << 16;

std::error_code LastError() { return {errno, std::generic_category()}; }

}  // namespace

ListWriter::~ListWriter() {
  if (file_ != nullptr) std::fclose(file_);
}

std::error_code ListWriter::Create(const std::string& path) {
  std::error_code error;
  const auto status = std::filesystem::symlink_status(path, error);
  // Only a file or a link is replaced; a folder, FIFO or device stays, and
  // the exclusive create below then fails on it.
  if (std::filesystem::is_regular_file(status) || std::filesystem::is_symlink(status)) {
    std::filesystem::remove(path, error);
    if (error) return error;
  }
  file_ = std::fopen(path.c_str(), "wbx");
  if (file_ == nullptr) return LastError();
  std::setvbuf(file_, nullptr, _IOFBF, kBufferSize);
  return {};
}

std::error_code ListWriter::Write(std::string_view path) {
  if (std::fwrite(path.data(), 1, path.size(), file_) != path.size() ||
      std::fputs(kLineEnd, file_) < 0) {
    return LastError();
  }
  return {};
}

std::error_code ListWriter::Close() {
  std::FILE* file = std::exchange(file_, nullptr);
  std::error_code error;
  if (std::fflush(file) != 0 || std::ferror(file) != 0) error = LastError();
  if (std::fclose(file) != 0 && !error) error = LastError();
  return error;
}

std::error_code ListReader::Open(const std::string& path) {
  buffer_ = std::make_unique<char[]>(kBufferSize);
  file_.rdbuf()->pubsetbuf(buffer_.get(), kBufferSize);
  errno = 0;
  file_.open(path, std::ios::binary);
  if (!file_) return errno != 0 ? LastError() : std::make_error_code(std::errc::io_error);
  return {};
}

bool ListReader::Next(std::string& path) {
  errno = 0;
  if (!std::getline(file_, path)) {
    if (file_.bad()) error_ = errno != 0 ? LastError() : std::make_error_code(std::errc::io_error);
    return false;
  }
  if (!path.empty() && path.back() == '\r') path.pop_back();
  return true;
}

}  // namespace mirvel
