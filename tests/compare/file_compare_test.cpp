#include "compare/file_compare.h"

#include <cstdint>
#include <string>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/fixture.h"
#include "tests/support/identity_fs.h"

namespace mirvel {
namespace {

using test::TempDir;

// n bytes that are not all alike, so a shifted or skipped block shows.
std::string Bytes(std::size_t n) {
  std::string bytes(n, '\0');
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>('a' + i * 7 % 26);
  return bytes;
}

std::string WithByte(std::string bytes, std::size_t at, char value) {
  bytes[at] = value;
  return bytes;
}

struct ContentCase {
  const char* name;
  std::string control;
  std::string controlled;
  Comparison expected;
};

class FilesEqualContent : public testing::TestWithParam<ContentCase> {};

TEST_P(FilesEqualContent, ComparesLengthsThenBlocks) {
  const ContentCase& c = GetParam();
  TempDir dir;
  const FileComparison got =
      FilesEqual(dir.Write("control", c.control), dir.Write("controlled", c.controlled));
  EXPECT_EQ(got.result, c.expected);
  EXPECT_FALSE(got.error) << got.error.message();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FilesEqualContent,
    testing::Values(
        ContentCase{"BothEmpty", "", "", Comparison::kEqual},
        ContentCase{"OneBlock", Bytes(5000), Bytes(5000), Comparison::kEqual},
        ContentCase{"TwoBlocksLastOfOneByte", Bytes(5001), Bytes(5001), Comparison::kEqual},
        ContentCase{"ManyBlocks", Bytes(23456), Bytes(23456), Comparison::kEqual},
        ContentCase{"EmptyAndOneByte", "", "a", Comparison::kDifferent},
        ContentCase{"Length5000And5001", Bytes(5000), Bytes(5001), Comparison::kDifferent},
        ContentCase{"LongerWithSamePrefix", "abc", "abcd", Comparison::kDifferent},
        ContentCase{"ShorterWithSamePrefix", "abcd", "abc", Comparison::kDifferent},
        ContentCase{"FirstByte", Bytes(5001), WithByte(Bytes(5001), 0, 'Z'), Comparison::kDifferent},
        ContentCase{"LastByteOfSecondBlock", Bytes(5001), WithByte(Bytes(5001), 5000, 'Z'),
                    Comparison::kDifferent},
        ContentCase{"LastByteOfFirstBlock", Bytes(5000), WithByte(Bytes(5000), 4999, 'Z'),
                    Comparison::kDifferent},
        ContentCase{"MiddleBlock", Bytes(23456), WithByte(Bytes(23456), 12000, 'Z'),
                    Comparison::kDifferent}),
    [](const testing::TestParamInfo<ContentCase>& info) { return std::string(info.param.name); });

TEST(FilesEqual, FileWithItselfIsEqual) {
  TempDir dir;
  const std::string file = dir.Write("f", Bytes(12345));
  EXPECT_EQ(FilesEqual(file, file).result, Comparison::kEqual);
}

TEST(FilesEqual, HoldsNoFileOpenAndChangesNothing) {
  TempDir dir;
  const std::string a = dir.Write("a", Bytes(12000));
  const std::string same = dir.Write("same", Bytes(12000));
  const std::string longer = dir.Write("longer", Bytes(12001));
  const std::string other = dir.Write("other", WithByte(Bytes(12000), 11999, 'Z'));
  const std::string folder = dir.MakeDir("folder");
  const int before = test::OpenDescriptorCount();
  for (const std::string* second : {&same, &longer, &other, &folder}) {
    SCOPED_TRACE(*second);
    FilesEqual(a, *second);
    EXPECT_EQ(test::OpenDescriptorCount(), before);
  }
  FilesEqual(dir / "missing", a);
  FilesEqual(a, dir / "missing");
  EXPECT_EQ(test::OpenDescriptorCount(), before);
  EXPECT_EQ(test::ReadFile(a), Bytes(12000));
  EXPECT_EQ(test::ReadFile(longer), Bytes(12001));
  EXPECT_EQ(test::ReadFile(other), WithByte(Bytes(12000), 11999, 'Z'));
  // Both can go at once.
  EXPECT_EQ(::unlink(a.c_str()), 0);
  EXPECT_EQ(::unlink(other.c_str()), 0);
}

TEST(FilesEqual, MissingFileIsUnreadableWithItsSide) {
  TempDir dir;
  const std::string file = dir.Write("f", "x");
  const FileComparison no_control = FilesEqual(dir / "missing", file);
  EXPECT_EQ(no_control.result, Comparison::kUnreadable);
  EXPECT_EQ(no_control.side, Side::kControl);
  EXPECT_EQ(no_control.error, std::errc::no_such_file_or_directory);

  const FileComparison no_copy = FilesEqual(file, dir / "missing");
  EXPECT_EQ(no_copy.result, Comparison::kUnreadable);
  EXPECT_EQ(no_copy.side, Side::kControlled);
  EXPECT_EQ(no_copy.error, std::errc::no_such_file_or_directory);

  // A folder of the controlled path is a file.
  const FileComparison through_file = FilesEqual(file, file + "/below");
  EXPECT_EQ(through_file.side, Side::kControlled);
  EXPECT_EQ(through_file.error, std::errc::not_a_directory);
}

TEST(FilesEqual, NotRegularFileIsNeverEqual) {
  TempDir dir;
  const std::string file = dir.Write("f", "");
  const std::string folder = dir.MakeDir("folder");
  EXPECT_EQ(FilesEqual(file, folder).result, Comparison::kDifferent);
  EXPECT_EQ(FilesEqual(file, "/dev/null").result, Comparison::kDifferent);

  const FileComparison control_folder = FilesEqual(folder, file);
  EXPECT_EQ(control_folder.result, Comparison::kUnreadable);
  EXPECT_EQ(control_folder.side, Side::kControl);
  EXPECT_EQ(control_folder.error, CompareError::kNotRegularFile);
  EXPECT_FALSE(control_folder.error.message().empty());
}

// A FIFO or socket at the controlled path is refused at once, never waited on.
TEST(FilesEqual, FifoOrSocketIsNotOpenedBlocking) {
  TempDir dir;
  const std::string file = dir.Write("f", "");
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string socket_path = dir / "socket";
  const test::BoundSocket socket(socket_path);

  const test::ChildResult child = test::RunChild(
      [&] {
        const FileComparison at_fifo = FilesEqual(file, fifo);
        const FileComparison at_socket = FilesEqual(file, socket_path);
        const bool refused = at_fifo.result != Comparison::kEqual &&
                             at_socket.result != Comparison::kEqual;
        return at_fifo.result == Comparison::kDifferent && refused ? 0 : 1;
      },
      test::WithTimeout(std::chrono::seconds(5)));
  EXPECT_FALSE(child.timed_out) << "FilesEqual waited on a FIFO";
  EXPECT_EQ(child.exit_code, 0);
}

// Runs without the power to read any file, as a user would.
TEST(FilesEqual, UnreadableFileNamesSideAndReason) {
  if (!test::CanDropReadOverride()) GTEST_SKIP() << "cannot drop the read override";
  TempDir dir;
  const std::string readable = dir.Write("readable", "x");
  const std::string locked = dir.Write("locked", "x");
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  const test::ChildResult child = test::RunChild(
      [&] {
        const FileComparison control = FilesEqual(locked, readable);
        const FileComparison controlled = FilesEqual(readable, locked);
        const auto denied = [](const FileComparison& c, Side side) {
          return c.result == Comparison::kUnreadable && c.side == side &&
                 c.error == std::errc::permission_denied;
        };
        return denied(control, Side::kControl) && denied(controlled, Side::kControlled) ? 0 : 1;
      },
      test::WithoutReadOverride());
  EXPECT_EQ(child.exit_code, 0);
}

// The hook runs between reads of up to kReadSize, never before the first or
// after the last, and told false stops the comparison as unreadable.
TEST(FilesEqual, BetweenReadsRunsBetweenReads) {
  struct Case {
    std::size_t length;
    std::size_t difference_at;  // npos for equal files
    int calls;
  };
  const Case cases[] = {
      {0, std::string::npos, 0},
      {kReadSize, std::string::npos, 0},  // one read, which also finds the end
      {kReadSize + 1, std::string::npos, 1},
      {3 * kReadSize + 5, std::string::npos, 3},
      {3 * kReadSize + 5, kReadSize + 7, 1},
      {3 * kReadSize + 5, 0, 0},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << " bytes, difference at " << c.difference_at);
    std::string copy = Bytes(c.length);
    if (c.difference_at != std::string::npos) copy[c.difference_at] = 'Z';
    int calls = 0;
    std::uint64_t compared = 0;
    const FileComparison got =
        FilesEqual(dir.Write("a", Bytes(c.length)), dir.Write("b", copy), [&](std::uint64_t n) {
          ++calls;
          compared += n;
          return true;
        });
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(compared, std::uint64_t{kReadSize} * c.calls);
    EXPECT_EQ(got.result, c.difference_at == std::string::npos ? Comparison::kEqual
                                                               : Comparison::kDifferent);
  }
  const std::string big = dir.Write("big", Bytes(3 * kReadSize));
  const FileComparison stopped = FilesEqual(big, big, [](std::uint64_t) { return false; });
  EXPECT_EQ(stopped.result, Comparison::kUnreadable);
  EXPECT_EQ(stopped.error, CompareError::kStopped);
}

// Files in /proc state a length of 0 and still hold bytes: agreeing lengths
// are confirmed by reading past them, never trusted.
TEST(FilesEqual, FilesLongerThanTheyStateAreComparedToTheirEnd) {
  TempDir dir;
  const std::string empty = dir.Write("empty");
  struct Case {
    std::string control;
    std::string controlled;
    Comparison expected;
  };
  const Case cases[] = {
      {"/proc/version", "/proc/cmdline", Comparison::kDifferent},
      {"/proc/version", empty, Comparison::kDifferent},
      {empty, "/proc/version", Comparison::kDifferent},
      {"/proc/version", "/proc/version", Comparison::kEqual},
      // Longer than one read: compared on to the end.
      {"/proc/kallsyms", "/proc/kallsyms", Comparison::kEqual},
      {"/proc/kallsyms", "/proc/version", Comparison::kDifferent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control + " " + c.controlled);
    if (::access(c.control.c_str(), R_OK) != 0 || ::access(c.controlled.c_str(), R_OK) != 0) {
      continue;  // not on this system
    }
    struct stat st {};
    ASSERT_EQ(::stat(c.control.c_str(), &st), 0);
    ASSERT_EQ(st.st_size, 0);
    const FileComparison got = FilesEqual(c.control, c.controlled);
    EXPECT_EQ(got.result, c.expected) << got.error.message();
  }
}

// Pages written out and dropped from the page cache are no longer in memory.
// The pair counts as in memory while most of it is. (Only whole folios
// leave, which may be as large as 2 MiB.)
// Drops the pages of path from from on for length bytes from the page cache;
// true when none of them is in memory afterwards.
bool DropPages(const std::string& path, off_t from, off_t length) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  const long page = ::sysconf(_SC_PAGESIZE);
  bool gone = false;
  for (int attempt = 0; attempt < 5 && !gone; ++attempt) {
    if (::fdatasync(fd) != 0 || ::posix_fadvise(fd, from, length, POSIX_FADV_DONTNEED) != 0) break;
    void* map = ::mmap(nullptr, static_cast<std::size_t>(length), PROT_READ, MAP_SHARED, fd, from);
    if (map == MAP_FAILED) break;
    std::string resident(static_cast<std::size_t>((length + page - 1) / page), '\0');
    gone = ::mincore(map, static_cast<std::size_t>(length),
                     reinterpret_cast<unsigned char*>(resident.data())) == 0 &&
           resident.find_first_not_of('\0') == std::string::npos;
    ::munmap(map, static_cast<std::size_t>(length));
  }
  ::close(fd);
  return gone;
}

// Whether opening a pair by its names in folders held open gives what
// opening it by its full paths gives: the same outcome, the same length.
::testing::AssertionResult SameInFolders(const std::string& control, const std::string& copy) {
  OpenPair by_path;
  const auto expected = by_path.Open(control, copy);
  const native::Folder control_folder(native::Folder::Of(control));
  const native::Folder copy_folder(native::Folder::Of(copy));
  OpenPair in_folders;
  const auto got = in_folders.Open(control, copy, false, &control_folder, &copy_folder);
  if (expected.has_value() != got.has_value()) {
    return ::testing::AssertionFailure() << "one opened, the other did not";
  }
  if (!expected) {
    if (by_path.Length() == in_folders.Length()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "lengths " << by_path.Length() << " and "
                                         << in_folders.Length();
  }
  if (expected->result == got->result && expected->side == got->side &&
      expected->error == got->error) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "by path: " << expected->error.message()
                                       << "; in folders: " << got->error.message();
}

// Opened by name in its folder, a file is found, refused or followed through
// links exactly as by its full path, on either side.
TEST(OpenPair, InFoldersAsByPath) {
  TempDir dir;
  const std::string file = dir.Write("control/f", "x");
  dir.Write("copy/f", "x");
  dir.Write("copy/long", "xy");
  dir.Write("copy/sub/g", "x");
  const auto link = [&](const char* target, const char* at) {
    ASSERT_EQ(::symlink(target, (dir / at).c_str()), 0) << at;
  };
  ASSERT_EQ(::mkfifo((dir / "copy/fifo").c_str(), 0644), 0);
  link("f", "copy/link");
  link("nowhere", "copy/dangling");
  link("fifo", "copy/to_fifo");
  link("sub", "copy/linked");
  link("../f", "copy/sub/up");  // resolved from the folder the link is in
  link("loop", "copy/loop");
  const char* const cases[] = {
      "copy/f",        "copy/long",     "copy/missing", "copy/none/f",  "copy/f/below",
      "copy/link",     "copy/dangling", "copy/fifo",    "copy/to_fifo", "copy/sub",
      "copy/linked/g", "copy/linked/up", "copy/loop",
  };
  for (const char* path : cases) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(SameInFolders(file, dir / path));
    EXPECT_TRUE(SameInFolders(dir / path, file));
  }
  EXPECT_TRUE(SameInFolders(file, "/dev/null"));
}

// Without the read override: a folder that may be searched but not read
// serves its files, one that may not be searched refuses them, as paths do.
TEST(OpenPair, InFoldersAsByPathWithoutReadOverride) {
  if (!test::CanDropReadOverride()) GTEST_SKIP() << "cannot drop the read override";
  TempDir dir;
  const std::string file = dir.Write("control/f", "x");
  dir.Write("search_only/f", "x");
  dir.Write("closed/f", "x");
  const std::string locked = dir.Write("copy/locked", "x");
  ASSERT_EQ(::chmod((dir / "search_only").c_str(), 0111), 0);
  ASSERT_EQ(::chmod((dir / "closed").c_str(), 0600), 0);
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  const test::ChildResult child = test::RunChild(
      [&] {
        for (const char* path : {"search_only/f", "closed/f", "copy/locked"}) {
          if (!SameInFolders(file, dir / path) || !SameInFolders(dir / path, file)) return 1;
        }
        OpenPair pair;
        return pair.Open(file, dir / "search_only/f") ? 1 : 0;  // opened, same length
      },
      test::WithoutReadOverride());
  ::chmod((dir / "search_only").c_str(), 0755);
  ::chmod((dir / "closed").c_str(), 0755);
  EXPECT_EQ(child.exit_code, 0);
}

// On a file system whose lookups wait for a server (FUSE here), a file of
// the copy is looked at through a handle that opens nothing and opened
// through it: still found, refused and followed as by its path.
TEST(OpenPair, InFoldersOnNetworkFileSystemAsByPath) {
  const test::IdentityFsMount mount(
      R"({"": {"dir": 1}, "d": {"dir": 2}, "d/f": {"file": "x"}, "d/long": {"file": "xy"},
          "d/link": {"link": "f"}, "d/up": {"link": "../d/f"}, "d/sub": {"dir": 3},
          "d/dangling": {"link": "nowhere"}})");
  if (!mount.Mounted()) GTEST_SKIP() << "FUSE cannot be mounted here";
  ASSERT_TRUE(native::OnNetworkFileSystem(mount.path()));
  TempDir dir;
  const std::string file = dir.Write("f", "x");
  for (const char* path : {"d/f", "d/long", "d/link", "d/up", "d/sub", "d/dangling", "d/missing",
                           "none/f", "d/f/below"}) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(SameInFolders(file, mount.path() + "/" + path));
  }
}

TEST(OpenPair, CachedTellsPairsMostlyInMemory) {
  TempDir dir;  // on disk: a file system in memory keeps every page
  struct statfs fs {};
  ASSERT_EQ(::statfs(dir.path().c_str(), &fs), 0);
  if (fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC) GTEST_SKIP() << "/tmp is in memory";
  constexpr off_t kLength = off_t{4} << 20;
  constexpr off_t kHalf = kLength / 2;
  struct Case {
    const char* name;
    bool control;  // whose pages are dropped
    bool copy;
    off_t from;
    off_t length;  // 0: to the end
    native::InMemory expected;
  };
  const Case cases[] = {
      {"BothDropped", true, true, 0, 0, native::InMemory::kNo},
      {"ControlDropped", true, false, 0, 0, native::InMemory::kNo},
      {"CopyDropped", false, true, 0, 0, native::InMemory::kNo},
      {"FirstHalvesDropped", true, true, 0, kHalf, native::InMemory::kNo},
      {"CopysSecondHalfDropped", false, true, kHalf, kHalf, native::InMemory::kYes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = Bytes(kLength);
    const std::string control = dir.Write("control", bytes);
    const std::string copy = dir.Write("copy", bytes);
    OpenPair pair;
    ASSERT_FALSE(pair.Open(control, copy));
    const native::InMemory written = pair.Cached();
    if (written == native::InMemory::kUnknown) GTEST_SKIP() << "the kernel does not tell";
    EXPECT_EQ(written, native::InMemory::kYes);

    const off_t length = c.length ? c.length : kLength - c.from;
    const auto drop = [&] {
      return (!c.control || DropPages(control, c.from, length)) &&
             (!c.copy || DropPages(copy, c.from, length));
    };
    // The advice is only advice: a busy kernel may keep pages it was told to drop.
    if (!drop()) continue;
    // A page that is not in memory may still come in time, through the
    // read-ahead an earlier question started, when the device is quick: the
    // answer can err towards "in memory", never away from it. So "not in
    // memory" must come in a few tries, each after a fresh drop.
    native::InMemory answer = pair.Cached();
    bool dropped = true;
    for (int tries = 1; dropped && answer != c.expected && c.expected == native::InMemory::kNo &&
                        tries < 5;
         ++tries) {
      if ((dropped = drop())) answer = pair.Cached();
    }
    if (dropped) {
      EXPECT_EQ(answer, c.expected);
    }
    // What is not in memory is still compared.
    EXPECT_EQ(pair.Compare(0, pair.Length(), BufferPair(kReadSize).Buffers()).result,
              Comparison::kEqual);
  }
}

// Sparse files past 4 GiB take no disk space.
class LargeFiles : public testing::Test {
 protected:
  static constexpr std::uint64_t k4GiB = std::uint64_t{1} << 32;

  std::string Sparse(const std::string& name, std::uint64_t length) {
    const std::string path = dir_ / name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(length)), 0);
    ::close(fd);
    return path;
  }
  void Poke(const std::string& path, std::uint64_t offset, char byte) {
    const int fd = ::open(path.c_str(), O_WRONLY);
    EXPECT_EQ(::pwrite(fd, &byte, 1, static_cast<off_t>(offset)), 1);
    ::close(fd);
  }

  TempDir dir_{test::MemoryFolder()};
};

// Lengths cut to 32 bits would make these 1 and 1, or 1 and 2 bytes long.
TEST_F(LargeFiles, LengthsPast4GiBAreCompared) {
  const std::string one_byte = dir_.Write("one", std::string(1, '\0'));
  EXPECT_EQ(FilesEqual(one_byte, Sparse("big", k4GiB + 1)).result, Comparison::kDifferent);
  EXPECT_EQ(FilesEqual(Sparse("a", k4GiB + 1), Sparse("b", k4GiB + 2)).result,
            Comparison::kDifferent);
}

// Offsets cut to 32 bits would wrap back to the start of the file.
TEST_F(LargeFiles, DifferencePast4GiBIsFound) {
  const std::uint64_t length = k4GiB + 5001;
  const std::string control = Sparse("control", length);
  const std::string copy = Sparse("copy", length);
  Poke(copy, length - 1, 'x');
  EXPECT_EQ(FilesEqual(control, copy).result, Comparison::kDifferent);
}

TEST_F(LargeFiles, EqualPairPast4GiBIsEqual) {
  const std::uint64_t length = k4GiB + 5001;
  const std::string control = Sparse("control", length);
  const std::string copy = Sparse("copy", length);
  Poke(control, length - 1, 'x');
  Poke(copy, length - 1, 'x');
  EXPECT_EQ(FilesEqual(control, copy).result, Comparison::kEqual);
}

}  // namespace
}  // namespace mirvel
