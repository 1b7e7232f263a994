#include "compare/list_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <utility>

#include "compare/system/paths.h"

namespace mirvel {
namespace {

constexpr std::size_t kBufferSize = 1 << 16;

std::error_code LastError() { return {errno, std::generic_category()}; }

// Whether the resolved folder is tree, resolved too, or lies below it, at
// any path it can be seen at (through a bind mount too); false when tree
// cannot be resolved.
bool ResolvedWithinTree(const native::ResolvedDirectory& folder, const std::string& tree) {
  native::ResolvedDirectory root;
  if (native::ResolveDirectory(tree, root)) return false;
  const std::filesystem::path top = native::SystemPath(root.canonical);
  const std::vector<std::string> seen = native::VisiblePaths(folder.canonical);
  return std::any_of(seen.begin(), seen.end(), [&top](const std::string& path) {
    return PathWithin(native::SystemPath(path), top);
  });
}

// folder resolved, or else the nearest folder above it that resolves.
std::error_code ResolveNearest(const std::string& folder, native::ResolvedDirectory& resolved) {
  std::filesystem::path at = native::SystemPath(folder.empty() ? "." : folder);
  for (;;) {
    const std::error_code error = native::ResolveDirectory(native::PathText(at), resolved);
    const std::filesystem::path above = at.parent_path();
    if (!error || above.empty() || above == at) return error;
    at = above;
  }
}

}  // namespace

std::filesystem::path ListFolder(const std::string& path) {
  const std::filesystem::path folder = native::SystemPath(path).parent_path();
  return folder.empty() ? "." : folder;
}

bool LiesInsideTree(const std::string& path, const std::string& tree) {
  native::ResolvedDirectory folder;
  if (native::ResolveDirectory(native::PathText(ListFolder(path)), folder)) return false;
  return ResolvedWithinTree(folder, tree);
}

std::vector<std::string>::const_iterator FirstFolderOutside(
    const std::vector<std::string>& folders, const std::string& tree,
    const std::string& other_tree) {
  return std::find_if(folders.begin(), folders.end(), [&](const std::string& folder) {
    native::ResolvedDirectory resolved;
    if (ResolveNearest(folder, resolved)) return false;
    const auto holds = [&resolved](const std::string& root) {
      return !root.empty() && ResolvedWithinTree(resolved, root);
    };
    return !holds(tree) && !holds(other_tree);
  });
}

namespace {

constexpr std::uint64_t kPrime = (std::uint64_t{1} << 61) - 1;
constexpr unsigned kChunk = 7;  // bytes: below the prime

__extension__ using Wide = unsigned __int128;  // GCC's, on every target built

std::uint64_t MultiplyMod(std::uint64_t a, std::uint64_t b) {
  const Wide product = static_cast<Wide>(a) * b;
  std::uint64_t folded = static_cast<std::uint64_t>(product & kPrime) +
                         static_cast<std::uint64_t>(product >> 61);
  if (folded >= kPrime) folded -= kPrime;
  return folded;
}

}  // namespace

ListDigest ListDigest::AtRandomPoint() {
  std::random_device random;
  std::uniform_int_distribution<std::uint64_t> pick(1, kPrime - 1);
  return ListDigest(pick(random));
}

void ListDigest::Add(std::uint64_t chunk) {
  value_ = MultiplyMod(value_, point_) + chunk;
  if (value_ >= kPrime) value_ -= kPrime;
}

void ListDigest::Update(std::string_view bytes) {
  for (const char byte : bytes) {
    pending_ = pending_ << 8 | static_cast<unsigned char>(byte);
    if (++count_ % kChunk == 0) {
      Add(pending_);
      pending_ = 0;
    }
  }
}

bool ListDigest::operator==(const ListDigest& other) const {
  return point_ != 0 && point_ == other.point_ && count_ == other.count_ && value_ == other.value_ &&
         pending_ == other.pending_;
}

std::error_code DigestWhole(const native::ReadOnlyFile& file, ListDigest& digest) {
  const auto buffer = std::make_unique<char[]>(kBufferSize);
  for (std::uint64_t offset = 0;;) {
    std::size_t got = 0;
    if (const std::error_code error = file.ReadAt(offset, buffer.get(), kBufferSize, got)) {
      return error;
    }
    if (got == 0) return {};
    digest.Update({buffer.get(), got});
    offset += got;
  }
}

// A writer's fresh file and its path, for an ending that cannot wait.
struct PendingList {
  std::string fresh;
  std::string path;
};

namespace {

// Who takes one (the writer when done, or the ending) is the one to let it
// go: the fresh file put in place on an ending, and the one removed then.
std::atomic<PendingList*> g_pending{nullptr};
std::atomic<PendingList*> g_pending_removed{nullptr};

std::atomic<PendingList*>& PendingOf(bool kept_on_end) {
  return kept_on_end ? g_pending : g_pending_removed;
}

}  // namespace

void EndListBeingWritten() {
  if (const PendingList* pending = g_pending.exchange(nullptr)) {
    native::MoveOnto(pending->fresh, pending->path);
  }
  if (const PendingList* pending = g_pending_removed.exchange(nullptr)) {
    native::RemoveFile(pending->fresh);
  }
}

FreshFile::~FreshFile() {
  if (file_ != nullptr) std::fclose(file_);
  if (!fresh_path_.empty()) native::RemoveFile(fresh_path_);
  Forget();
}

// After the fresh file is in place or gone: an ending no longer moves it.
void FreshFile::Forget() {
  if (pending_ == nullptr) return;
  PendingList* mine = pending_;
  if (PendingOf(kept_on_end_).compare_exchange_strong(mine, nullptr)) delete pending_;
  pending_ = nullptr;  // else the ending took it, and the program is ending
}

std::error_code FreshFile::Create(const std::string& path) {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  path_ = path;
  buffer_.reserve(kBufferSize + kBufferSize / 4);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string fresh = path + ".";
    for (int i = 0; i < 6; ++i) fresh += kLetters[pick(random)];
    // Known to an ending from just before it exists: an ending never meets a
    // file of this writer's that it does not know of.
    {
      auto pending = std::make_unique<PendingList>(PendingList{fresh, path});
      PendingList* none = nullptr;
      if (PendingOf(kept_on_end_).compare_exchange_strong(none, pending.get())) {
        pending_ = pending.release();
      }
    }
    // Created here or not at all, never an existing file or a link's target.
    const std::error_code error = native::CreateNewFile(fresh, file_);
    if (!error) {
      fresh_path_ = std::move(fresh);
      std::setvbuf(file_, nullptr, _IONBF, 0);
      return {};
    }
    Forget();
    if (error != std::errc::file_exists) return error;
  }
  return std::make_error_code(std::errc::file_exists);
}

std::error_code FreshFile::Write(std::string_view record) {
  buffer_ += record;
  if (buffer_.size() < kBufferSize) return {};
  const std::size_t written = std::fwrite(buffer_.data(), 1, buffer_.size(), file_);
  const bool whole = written == buffer_.size();
  buffer_.clear();
  return whole ? std::error_code{} : LastError();
}

std::error_code FreshFile::Flush() {
  if (file_ == nullptr) return std::make_error_code(std::errc::bad_file_descriptor);
  const std::size_t written = std::fwrite(buffer_.data(), 1, buffer_.size(), file_);
  const bool whole = written == buffer_.size();
  buffer_.clear();
  if (!whole) return LastError();
  return std::fflush(file_) != 0 ? LastError() : std::error_code{};
}

// Puts path as TREE.DAT's form holds it, with its line end, into text_; or
// says why it cannot, or fails (error) for another cause.
NameFault ListWriter::Encode(std::string_view path, std::error_code& error) {
  error = {};
  if (path.find_first_of("\r\n") != std::string_view::npos) return NameFault::kLineBreak;
  error = native::ToListText(path, text_);
  if (error == std::errc::illegal_byte_sequence) {
    error = {};
    return NameFault::kOutsideCodePage;
  }
  text_ += kLineEnd;
  return NameFault::kNone;
}

NameFault ListWriter::Fault(std::string_view path) {
  std::error_code ignored;
  return form_ == ListForm::kPrivate ? NameFault::kNone : Encode(path, ignored);
}

std::error_code ListWriter::Write(std::string_view path, NameFault& fault) {
  fault = NameFault::kNone;
  if (form_ == ListForm::kPrivate) {
    text_.assign(path);
    text_ += '\0';
  } else if (std::error_code error; (fault = Encode(path, error)) != NameFault::kNone || error) {
    return error;
  }
  ++lines_;
  digest_.Update(text_);
  return file_.Write(text_);
}

std::error_code ListWriter::ReadBack(native::ReadOnlyFile& file) {
  if (const std::error_code error = file_.Flush()) return error;
  return file.OpenSame(file_.Stream());
}

std::error_code FreshFile::Commit() {
  if (file_ == nullptr) return std::make_error_code(std::errc::bad_file_descriptor);
  std::error_code error = Flush();
  std::FILE* file = std::exchange(file_, nullptr);
  if (std::ferror(file) != 0 && !error) error = LastError();
  if (std::fclose(file) != 0 && !error) error = LastError();
  if (!error) std::filesystem::rename(native::SystemPath(fresh_path_), native::SystemPath(path_), error);
  if (!error) {
    fresh_path_.clear();
    Forget();
  }
  return error;
}

ListReader::ListReader(const native::ReadOnlyFile& file, ListForm form,
                       const std::vector<ListGap>* gaps, ListDigest* digest)
    : file_(file),
      form_(form),
      gaps_(gaps),
      digest_(digest),
      buffer_(std::make_unique<char[]>(kBufferSize)) {}

bool ListReader::Next(std::string& path) {
  path.clear();
  fault_ = NameFault::kNone;
  if (gaps_ != nullptr && next_gap_ < gaps_->size() && (*gaps_)[next_gap_].after <= lines_) {
    const ListGap& gap = (*gaps_)[next_gap_++];
    path = gap.path;
    fault_ = gap.fault;
    return true;
  }
  const char end_byte = form_ == ListForm::kPrivate ? '\0' : '\n';
  bool started = false;  // whether any byte of this line was read
  for (;;) {
    if (begin_ == end_) {
      std::size_t got = 0;
      if ((error_ = file_.ReadAt(offset_, buffer_.get(), kBufferSize, got))) return false;
      if (got == 0) {
        if (!started) return false;
        break;  // a last line without its end
      }
      if (digest_ != nullptr) digest_->Update({buffer_.get(), got});
      offset_ += got;
      begin_ = 0;
      end_ = got;
    }
    started = true;
    ended_ = false;
    const char* start = buffer_.get() + begin_;
    const auto* line_end = static_cast<const char*>(std::memchr(start, end_byte, end_ - begin_));
    const std::size_t taken = line_end != nullptr ? std::size_t(line_end - start) : end_ - begin_;
    path.append(start, taken);
    begin_ += taken;
    if (line_end != nullptr) {
      ++begin_;
      ended_ = true;
      break;
    }
  }
  ++lines_;
  if (form_ == ListForm::kPrivate) return true;
  if (!path.empty() && path.back() == '\r') path.pop_back();
  return form_ == ListForm::kRawLines || !(error_ = native::FromListText(path));
}

}  // namespace mirvel
