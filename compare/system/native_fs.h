// The few file-system operations the standard library has no answer for:
// opening without blocking, reading at an offset, and reading a directory
// once with the kinds of its entries and its identity; and the path and text
// rules that differ between systems.
//
// Paths are UTF-8 text (on POSIX the names' own bytes); a backend converts
// them to the system's form here and nowhere else.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace mirvel {

// The folder path separator of this platform.
#ifdef _WIN32
inline constexpr char kSeparator = '\\';
#else
inline constexpr char kSeparator = '/';
#endif

}  // namespace mirvel

namespace mirvel::native {

// Who a file or directory is, whatever path reached it.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileId&) const = default;
};

// Whether a file's bytes are in memory, so that reading them waits for no
// disk.
enum class InMemory { kYes, kNo, kUnknown };

// A directory whose files are opened by their names relative to a handle on
// it, so that opening one walks no part of the path above it: one lookup a
// file where a full path costs one a component. The handle is taken when a
// file in it is first opened (from any thread) and closed when it goes;
// where it cannot be taken (the directory is gone, no descriptor is left, a
// system without such handles), its files are opened by their full paths,
// with the same outcomes.
class Folder {
 public:
  // The folder path lies in: its text up to the last separator.
  static std::string_view Of(std::string_view path);
  explicit Folder(std::string_view path) : path_(path) {}
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder();
  const std::string& Path() const { return path_; }
  // Who the folder the handle holds is, once a file was opened through it:
  // false when there is no handle, and files are opened by their full paths.
  bool HandleId(FileId& id) const;

 private:
  friend class ReadOnlyFile;
  // The handle's descriptor, or -1 when there is none.
  int Descriptor() const;

  std::string path_;
  mutable std::once_flag opened_;
  mutable int handle_ = -1;
  mutable FileId id_;               // of the handle's folder
  mutable bool networked_ = false;  // on a file system whose lookups wait for a server
};

// A file opened for reading bytes only, closed when it goes.
class ReadOnlyFile {
 public:
  ReadOnlyFile() = default;
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  ~ReadOnlyFile();

  // Opens path, following links, only when it is a regular file: anything
  // else is reported as not regular and never opened, so no device driver
  // or FIFO sees an open. A file that is no longer the regular file looked
  // at once opened is Replaced, and not regular. With listed_regular the
  // caller has just seen a regular file there (the listing did), and the
  // look is left out: what is opened is still checked to be regular. With
  // folder, the one path lies in (Folder::Of), the file is opened by its
  // name relative to the folder's handle, links followed as by its path.
  std::error_code Open(const std::string& path, bool listed_regular = false,
                       const Folder* folder = nullptr);
  // Opens the file an open stream writes, through a duplicate of its
  // descriptor, so that what happens at its path since does not matter.
  // The stream must be flushed and open for reading too.
  std::error_code OpenSame(std::FILE* stream);
  bool IsRegular() const { return regular_; }
  // Whether what stood at the path changed between looking and opening.
  bool Replaced() const { return replaced_; }
  std::uint64_t Size() const { return size_; }
  // Reads up to count bytes at offset into buffer; stops early only at the
  // end of the file, or at a short read once enough bytes are in, which a
  // regular file gives only at its end. Sets got to the bytes read.
  std::error_code ReadAt(std::uint64_t offset, char* buffer, std::size_t count,
                         std::size_t& got, std::size_t enough = SIZE_MAX) const;
  // Tells the system the file will be read from start to end.
  void AdviseSequential() const;
  // How many pages of the file from offset on, length bytes, are in memory,
  // and of how many: asked of the page cache, with no read and no advice.
  // False where the system will not say (a kernel before Linux 6.5, a file
  // the caller neither owns nor may write, Windows).
  bool PagesInMemory(std::uint64_t offset, std::uint64_t length, std::uint64_t& in_memory,
                     std::uint64_t& pages) const;
  // Whether the byte at offset is in memory, asked without waiting for the
  // disk; kUnknown where the system cannot tell without reading. Leaves the
  // file advised against read-ahead, so that one answer does not bring the
  // next spot in: advise again after the last question.
  InMemory Cached(std::uint64_t offset) const;

 private:
  // Learns the open file's kind and length.
  std::error_code Describe();

  int fd_ = -1;
  bool regular_ = false;
  bool replaced_ = false;
  std::uint64_t size_ = 0;
};

// A subdirectory entry: its name, and whether the entry is a link (or, on
// Windows, a junction) to a directory rather than the directory itself.
struct Subdirectory {
  std::string name;
  bool linked = false;
};

// One directory's entries, read once: the names of its subdirectories and of
// its regular files, each following links. Dangling links and other kinds
// (FIFOs, sockets, devices) are left out.
struct DirectoryEntries {
  FileId id;  // of the directory read, through the handle that read it
  std::vector<Subdirectory> subdirectories;
  std::vector<std::string> files;
};

// A directory as the system knows it: who it is, and its one absolute path
// with every link, "." and ".." resolved. Two paths name the same directory
// when both agree; the identity alone can repeat on some file systems.
struct ResolvedDirectory {
  FileId id;
  std::string canonical;
};

// The identity of what stands at path, following links.
std::error_code Identify(const std::string& path, FileId& id);

// The identities of what stands at each of paths, which lie in one folder,
// following links, by fresh lookups: the folder's path looked up once, then
// each name in it; none where nothing stands. One walk of the folder's path
// where Identify would walk it once a path.
std::vector<std::optional<FileId>> IdentifyInFolder(const std::vector<std::string>& paths);

// Whether path lies on a spinning disk, where reads in parallel cost seeks:
// a device that reports itself rotational and is not a virtual machine's
// disk. False when it cannot tell.
bool OnSpinningDisk(const std::string& path);

// Whether path lies on a file system whose every lookup and open waits for
// a server: on Linux one mounted as nfs, nfs4, cifs, smb3, 9p, fuse or
// fuse.* (not fuseblk, a FUSE file system over a local disk such as NTFS
// through ntfs-3g); on Windows a network drive. False when it cannot tell.
bool OnNetworkFileSystem(const std::string& path);

// How many processors this process may run on: fewer than the machine has
// under an affinity mask. At least 1.
unsigned UsableProcessors();

// How many files this process may hold open at once (the soft limit of
// open descriptors); UINT_MAX when there is no limit.
unsigned OpenFilesLimit();

// Resolves the directory at path, following links; errc::not_a_directory
// when something else stands there.
std::error_code ResolveDirectory(const std::string& path, ResolvedDirectory& resolved);

// Every path at which the directory at the resolved path canonical can be
// seen: canonical itself and, on Linux, the same folder through each other
// mount of its file system (a bind mount). Just canonical where the system
// cannot tell.
std::vector<std::string> VisiblePaths(const std::string& canonical);

// Reads the directory at path into entries, in the order the system gives.
std::error_code ReadDirectory(const std::string& path, DirectoryEntries& entries);

// Whether name a comes before name b in a listing: ascending by the code
// units of the system's names (bytes on POSIX, UTF-16 on Windows).
bool NameBefore(const std::string& a, const std::string& b);

// A name as this system's file names are told apart: the same bytes on
// POSIX; on Windows, whose names ignore letter case, in upper case.
std::string FoldCase(std::string_view name);

// Whether path is a root, which takes no separator before a name: "/" on
// POSIX; "\" and a drive root that ends in a separator on Windows ("C:"
// takes one: "C:a.txt" would name a file of the drive's current folder).
bool IsRoot(const std::string& path);

// Whether path names a drive's root folder, however it is spelt: "T:",
// "T:\", "\\?\T:\", "//?/T:/" or "\\.\T:\" on Windows ("/" and "\" alike;
// "\\?\T:" names the volume, not its folder), and any path whose full path
// is a drive's root: "T:." while the drive's current folder is its root,
// "T:\sub\..", "\" on a drive. Never on POSIX.
bool IsDriveRoot(const std::string& path);

// The names the system keeps for itself at the root of a drive (the recycle
// bin, restore points, the paging file), files and folders that a copy never
// holds the same: on Windows when path names a drive root, in any spelling;
// none for any other path, and none on POSIX.
std::vector<std::string> SystemRootNames(const std::string& path);

// The path as the standard library's path type, and back. On Windows
// PathText is empty for a path that is no well-formed UTF-16: such a name
// has no text, and no other is made up for it.
std::filesystem::path SystemPath(const std::string& path);
std::string PathText(const std::filesystem::path& path);

// Removes the file or link at path, never a directory; nothing at path is
// no error.
std::error_code RemoveFile(const std::string& path);

// Creates a new file at path for writing and reading, exclusively: fails when
// anything stands at path.
std::error_code CreateNewFile(const std::string& path, std::FILE*& file);

// Renames the file at from onto to, replacing what is there, also while it
// is open. Safe in a signal handler on POSIX.
bool MoveOnto(const std::string& from, const std::string& to);

// Has on_end run when a signal ends the program, which then ends as the
// signal would have: on POSIX a hang-up, interrupt, quit, termination or
// broken pipe, each caught only when it was not ignored at start; on Windows
// a console's Ctrl+C, Ctrl+Break or closing, on the thread the console starts
// for it, after which the process ends at once with STATUS_CONTROL_C_EXIT
// and runs no exit handler; a later event, and a CreateNewFile from then on,
// waits for that end. on_end must be safe in a signal handler; the last one
// given is run.
void OnEndingSignals(void (*on_end)());

#ifdef _WIN32
// Once a console event is ending the program, waits for its end, so that
// nothing more is said and the program's own end does not cut the event's
// work short; returns at once otherwise.
void AwaitEnding();
#endif

// A path as the list file holds it, and back: the same text on POSIX, the
// ANSI code page on Windows. Fails with errc::illegal_byte_sequence for a
// name the list's encoding cannot hold.
std::error_code ToListText(std::string_view path, std::string& text);
std::error_code FromListText(std::string& line);

// The reason error gives, in the user's language: its message, but on
// Windows the C runtime's codes, whose texts are English there, get the
// program's own Russian text (the system's codes speak the user's language).
std::string Reason(const std::error_code& error);

// The running executable's full path; empty when the system cannot tell.
std::string ExecutablePath();

}  // namespace mirvel::native
