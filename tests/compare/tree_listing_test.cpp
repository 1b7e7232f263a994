#include "compare/tree_listing.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "compare/extras.h"
#include "tests/support/fixture.h"

namespace mirvel {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The list file's text for these lines, each ended with CR LF.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

class Listing : public testing::Test {
 protected:
  Listing() : root_(dir_.MakeDir("R")), list_(dir_ / "TREE.DAT") {}

  // Lists root into list_, expecting no failure; returns the list's text.
  std::string List(const std::string& root) {
    const std::optional<ListingError> failure = BuildTree(root, list_);
    EXPECT_FALSE(failure) << failure->path << ": " << failure->error.message();
    return test::ReadFile(list_);
  }
  std::string Under(const std::string& relative) const { return root_ + "/" + relative; }
  // The names in folder, in order.
  static std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  void Link(const std::string& target, const std::string& relative) const {
    fs::create_symlink(target, Under(relative));
  }

  TempDir dir_;
  std::string root_;
  std::string list_;
};

// a.txt beside SUB1 and SUB2, which holds DEEP.
TEST_F(Listing, SubdirectoryTreesComeBeforeOwnFiles) {
  dir_.Write("R/a.txt");
  dir_.Write("R/SUB1/b.txt");
  dir_.Write("R/SUB2/c.txt");
  dir_.Write("R/SUB2/DEEP/d.txt");
  EXPECT_EQ(List(root_), Lines({Under("SUB1/b.txt"), Under("SUB2/DEEP/d.txt"), Under("SUB2/c.txt"),
                                Under("a.txt")}));
}

// Names passed over at the root, through the listing's filter: files and
// folders there, never below it, and each met is told once. A folder passed
// over is never opened: here one that cannot be read, as a user meets it.
// The copy's names passed over at its root are no extras.
TEST_F(Listing, RootNamesPassedOverAreLeftOutAtTheRootOnly) {
  if (!test::CanDropReadOverride()) GTEST_SKIP() << "cannot drop the read override";
  for (const char* tree : {"R", "copy"}) {
    for (const char* file : {"a.txt", "pagefile.sys", "$RECYCLE.BIN/S-1-5-21/x",
                             "sub/$RECYCLE.BIN/y", "sub/pagefile.sys"}) {
      dir_.Write(std::string(tree) + "/" + file);
    }
  }
  dir_.Write("copy/extra.txt");
  const std::string closed = dir_.MakeDir("R/System Volume Information");
  ASSERT_EQ(::chmod(closed.c_str(), 0), 0);
  const std::vector<std::string> names = {"System Volume Information", "$RECYCLE.BIN",
                                          "pagefile.sys", "RECYCLER"};
  const test::ChildResult child = test::RunChild(
      [&] {
        RootPassOver listed(names), copied(names);
        CopyExtras extras(dir_ / "copy", nullptr, &copied);
        ListingHooks hooks;
        hooks.filters.root = &listed;
        hooks.folder_done = [&](const ListedFolder& folder) { return extras.FolderDone(folder); };
        if (BuildTree(root_, list_, {}, nullptr, &hooks)) return 1;
        std::vector<std::string> met = listed.Met();
        std::sort(met.begin(), met.end());
        if (met != std::vector<std::string>{"$RECYCLE.BIN", "System Volume Information",
                                            "pagefile.sys"}) {
          return 2;
        }
        if (copied.Met() != std::vector<std::string>{"$RECYCLE.BIN", "pagefile.sys"}) return 3;
        return extras.Found().size() == 1 && extras.Found()[0].relative == "extra.txt" ? 0 : 4;
      },
      test::WithoutReadOverride());
  ::chmod(closed.c_str(), 0755);
  EXPECT_EQ(child.exit_code, 0)
      << "1: the listing failed, 2: other names met, 3: other copy names met, 4: other extras";
  EXPECT_EQ(test::ReadFile(list_),
            Lines({Under("sub/$RECYCLE.BIN/y"), Under("sub/pagefile.sys"), Under("a.txt")}));
}

TEST_F(Listing, NamesInAscendingByteOrder) {
  for (const char* name : {"b", "B", "_", "a", "\xC3\xA9", "Z", "a b", "a.b", "10", "9"}) {
    dir_.Write(std::string("R/") + name);
  }
  dir_.Write("R/sub_b/x");
  dir_.Write("R/Sub_a/x");
  EXPECT_EQ(List(root_),
            Lines({Under("Sub_a/x"), Under("sub_b/x"), Under("10"), Under("9"), Under("B"),
                   Under("Z"), Under("_"), Under("a"), Under("a b"), Under("a.b"), Under("b"),
                   Under("\xC3\xA9")}));
}

TEST_F(Listing, RootWithOrWithoutFinalSeparatorGivesSameLines) {
  dir_.Write("R/x");
  dir_.Write("R/s/y");
  const std::string plain = List(root_);
  EXPECT_EQ(plain, Lines({Under("s/y"), Under("x")}));
  EXPECT_EQ(List(root_ + "/"), plain);
}

TEST_F(Listing, TreeWithoutFilesGivesEmptyList) {
  EXPECT_EQ(List(root_), "");
  EXPECT_TRUE(fs::is_regular_file(list_));
  dir_.MakeDir("R/empty/deeper");
  dir_.MakeDir("R/other");
  EXPECT_EQ(List(root_), "");
  EXPECT_EQ(fs::file_size(list_), 0u);
}

TEST_F(Listing, HiddenReadOnlyAndDotlessFilesAreListed) {
  dir_.Write(".hidden");
  dir_.Write("R/.hidden");
  dir_.Write("R/.hidden dir/inside");
  dir_.Write("R/noextension");
  ::chmod(dir_.Write("R/readonly.txt").c_str(), 0444);
  EXPECT_EQ(List(root_), Lines({Under(".hidden dir/inside"), Under(".hidden"), Under("noextension"),
                                Under("readonly.txt")}));
}

TEST_F(Listing, SecondListingLeavesNoLineOfTheFirst) {
  for (int i = 0; i < 50; ++i) dir_.Write("R/old" + std::to_string(i));
  List(root_);
  fs::remove_all(root_);
  dir_.Write("R/new");
  EXPECT_EQ(List(root_), Lines({Under("new")}));
}

// The list being written, met by the walk in the tree (here through a link
// to the list's folder, as a bind mount would show it), cannot be listed.
// The file at the list's path is never touched.
TEST_F(Listing, ListMetInsideTheTreeEndsTheWalk) {
  const std::string outside = dir_.MakeDir("outside");
  dir_.Write("R/a");
  Link(outside, "t");
  list_ = dir_.Write("outside/TREE.DAT", "precious");
  const std::optional<ListingError> failure = BuildTree(root_, list_);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->step, ListingStep::kListInTree);
  EXPECT_TRUE(failure->path.starts_with(Under("t/TREE.DAT."))) << failure->path;
  EXPECT_EQ(test::ReadFile(list_), "precious");
  EXPECT_EQ(Names(outside), std::vector<std::string>{"TREE.DAT"});
}

TEST_F(Listing, LinksEndTheWalkAndOtherKindsAreLeftOut) {
  dir_.Write("R/a/x");
  dir_.Write("R/b/y");
  dir_.Write("outside/z");
  dir_.Write("outside/in/w");
  Link("..", "a/up");                  // an ancestor: a cycle
  Link(".", "a/self");                 // itself
  Link(root_, "b/root");               // the root by its full path
  Link("../b", "a/to_b");              // a sibling not yet listed: entered
  Link("../a", "b/to_a");              // a sibling listed before: not again
  Link(dir_ / "outside", "c");         // outside the tree: entered
  Link(dir_ / "outside/in", "d");      // inside a tree listed through c
  Link(dir_ / "outside", "e");         // listed through c
  Link("x", "a/to_x");                 // a file: listed
  Link("nowhere", "a/dangling");       // no file
  Link("dangling", "a/to_dangling");
  Link("loop2", "a/loop1");             // links to each other: no file
  Link("loop1", "a/loop2");
  ASSERT_EQ(::mkfifo(Under("a/fifo").c_str(), 0644), 0);
  Link("fifo", "a/to_fifo");
  const test::BoundSocket socket(Under("b/socket"));

  const test::ChildResult child = test::RunChild([&] {
    std::fputs(List(root_).c_str(), stdout);
    return 0;
  }, test::WithTimeout(std::chrono::seconds(10)));
  ASSERT_FALSE(child.timed_out) << "the walk did not end";
  EXPECT_EQ(child.out, Lines({Under("a/to_b/y"), Under("a/to_x"), Under("a/x"), Under("b/y"),
                              Under("c/in/w"), Under("c/z")}));
}

// A link above the root leads back to it by its real path: a loop, proved by
// path and identity, so the root is not walked again.
TEST_F(Listing, LinkAboveTheRootMeetsItAgainAsALoop) {
  dir_.Write("R/a/x");
  dir_.Write("side/s");
  Link("../..", "a/above");
  const TempDir elsewhere;
  list_ = elsewhere / "TREE.DAT";
  EXPECT_EQ(List(root_), Lines({Under("a/above/side/s"), Under("a/x")}));
}

// Levels d01..d40, each with a file and two links to the next: each level is
// listed once through the first link that reaches it, once as itself, and
// never again, so the walk ends at once.
TEST_F(Listing, LinkFarmListsEachLevelOnce) {
  constexpr int kLevels = 40;
  const auto level = [](int i) {
    char name[8];
    std::snprintf(name, sizeof name, "d%02d", i);
    return std::string(name);
  };
  for (int i = 1; i <= kLevels; ++i) {
    dir_.Write("R/" + level(i) + "/f");
    if (i == kLevels) continue;
    Link("../" + level(i + 1), level(i) + "/a");
    Link("../" + level(i + 1), level(i) + "/b");
  }
  std::vector<std::string> expected;
  for (int depth = kLevels - 1; depth >= 0; --depth) {
    std::string path = level(1);
    for (int i = 0; i < depth; ++i) path += "/a";
    expected.push_back(Under(path + "/f"));
  }
  for (int i = 2; i <= kLevels; ++i) expected.push_back(Under(level(i) + "/f"));
  const test::ChildResult child = test::RunChild([&] {
    std::fputs(List(root_).c_str(), stdout);
    return 0;
  }, test::WithTimeout(std::chrono::seconds(20)));
  ASSERT_FALSE(child.timed_out) << "the walk did not end";
  EXPECT_EQ(child.out, Lines(expected));
}

// The walk keeps its chain on its own stack: a tree 2000 levels deep lists
// on a thread with a 512 KiB stack, as under ulimit -s 512.
TEST_F(Listing, DeepTreeListsOnASmallStack) {
  constexpr int kLevels = 2000;
  std::string deep;
  for (int i = 0; i < kLevels; ++i) {
    deep += "/d";
    ASSERT_EQ(::mkdir((root_ + deep).c_str(), 0755), 0) << i;
  }
  std::ofstream(root_ + deep + "/f").put('x');
  dir_.Write("R/top");
  const test::ChildResult child = test::RunChild([&] {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 512 * 1024);
    std::function<void()> body = [&] { std::fputs(List(root_).c_str(), stdout); };
    const auto run = [](void* body) -> void* {
      (*static_cast<std::function<void()>*>(body))();
      return nullptr;
    };
    pthread_t thread;
    if (pthread_create(&thread, &attributes, run, &body) != 0) return 3;
    pthread_join(thread, nullptr);
    return 0;
  });
  EXPECT_EQ(child.exit_code, 0) << "the walk overran its stack";
  EXPECT_EQ(child.out, Lines({root_ + deep + "/f", Under("top")}));
}

// A directory that is another one when it is read again, after its
// subtrees, for its own files, ends the walk.
TEST_F(Listing, DirectoryReplacedDuringItsSubtreesEndsTheWalk) {
  dir_.Write("R/a/sub/x");
  dir_.Write("R/a/own");
  int serviced = 0;
  const std::optional<ListingError> failure = BuildTree(root_, list_, [&] {
    if (++serviced != 3) return;  // R, a, then a/sub
    fs::rename(Under("a"), dir_ / "a_old");
    dir_.Write("R/a/own");
  });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->step, ListingStep::kDirectoryChanged);
  EXPECT_EQ(failure->path, Under("a"));
}

TEST_F(Listing, ServicesEventsOncePerDirectory) {
  dir_.Write("R/a/b/x");
  dir_.Write("R/a/y");
  dir_.Write("R/c/z");
  dir_.MakeDir("R/d");
  for (int i = 0; i < 20; ++i) dir_.Write("R/f" + std::to_string(i));
  int serviced = 0;
  EXPECT_FALSE(BuildTree(root_, list_, [&] { ++serviced; }));
  EXPECT_EQ(serviced, 5);  // R, a, a/b, c, d
}

TEST_F(Listing, RootThatCannotBeReadIsReported) {
  const std::string file = dir_.Write("file");
  struct Case {
    std::string root;
    std::errc reason;
  };
  for (const Case& c : {Case{dir_ / "missing", std::errc::no_such_file_or_directory},
                        Case{file, std::errc::not_a_directory}}) {
    SCOPED_TRACE(c.root);
    const std::optional<ListingError> failure = BuildTree(c.root, list_);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->step, ListingStep::kOpenRoot);
    EXPECT_EQ(failure->path, c.root);
    EXPECT_EQ(failure->error, c.reason);
  }
}

TEST_F(Listing, ListThatCannotBeCreatedIsReported) {
  dir_.Write("R/x");
  const std::string in_missing_folder = dir_ / "missing/TREE.DAT";
  std::optional<ListingError> failure = BuildTree(root_, in_missing_folder);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->step, ListingStep::kCreateList);
  EXPECT_EQ(failure->path, in_missing_folder);
  EXPECT_EQ(failure->error, std::errc::no_such_file_or_directory);
}

// Only a regular file at the list's path is replaced, by a rename once the
// list is complete. A link, folder, FIFO or device named by mistake stays as
// it is, and so does what a link points to.
TEST_F(Listing, ListPathOfAnotherKindIsLeftAlone) {
  dir_.Write("R/x");
  const std::string victim = dir_.Write("victim", "precious");
  const std::string link = dir_ / "link";
  fs::create_symlink(victim, link);
  const std::string dangling = dir_ / "dangling";
  fs::create_symlink(dir_ / "nowhere", dangling);
  const std::string folder = dir_.MakeDir("folder");
  const std::string fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  std::vector<std::string> paths{link, dangling, folder, fifo};
  const std::string device = dir_ / "null";
  if (::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0) paths.push_back(device);
  const std::vector<std::string> before = Names(dir_.path());
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const auto type = fs::symlink_status(path).type();
    const std::optional<ListingError> failure = BuildTree(root_, path);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->step, ListingStep::kListNotAFile);
    EXPECT_EQ(failure->path, path);
    EXPECT_EQ(fs::symlink_status(path).type(), type);
  }
  EXPECT_EQ(test::ReadFile(victim), "precious");
  EXPECT_EQ(Names(dir_.path()), before);
}

// The old list is replaced whole: a listing that fails leaves it as it was,
// and leaves no file of its own.
TEST_F(Listing, FailedListingLeavesTheOldListAlone) {
  dir_.Write("R/a/first");
  dir_.Write("R/TREE.DAT", "old list\r\n");
  const std::string list = Under("TREE.DAT");
  const std::optional<ListingError> failure = BuildTree(root_, list);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->step, ListingStep::kListInTree);
  EXPECT_EQ(test::ReadFile(list), "old list\r\n");
  EXPECT_EQ(Names(root_), (std::vector<std::string>{"TREE.DAT", "a"}));
}

// Every entry a reader of the listing gives, in order; a path the file could
// not hold with its fault.
std::vector<std::string> ReadBack(const ListedFile& listed) {
  std::vector<std::string> entries;
  ListReader reader(listed.file, listed.form, &listed.gaps);
  for (std::string path; reader.Next(path);) {
    entries.push_back(reader.Fault() == NameFault::kNone ? path : "gap " + path);
  }
  EXPECT_FALSE(reader.Error());
  return entries;
}

// A file whose name holds a line break, or a folder's, is no line of
// TREE.DAT: it is left out, at its place among the gaps, a folder walked as
// any other with each of its files a gap, and the rest is listed. The
// private form holds them all.
TEST_F(Listing, NameWithLineBreakIsAGapAtItsPlace) {
  for (const std::string bad : {"bad\nname", "bad\rname", "bad\n"}) {
    SCOPED_TRACE(bad);
    fs::remove_all(root_);
    dir_.Write("R/a/first");
    dir_.Write("R/b/" + bad);
    dir_.Write("R/b/" + bad + "2/inside");
    dir_.Write("R/b/" + bad + "3/inside");
    dir_.Write("R/c/later");
    ListedFile lines;
    ASSERT_FALSE(BuildTree(root_, list_, {}, &lines));
    EXPECT_EQ(test::ReadFile(list_), Lines({Under("a/first"), Under("c/later")}));
    EXPECT_EQ(lines.lines, 2u);
    ASSERT_EQ(lines.gaps.size(), 3u);
    for (const ListGap& gap : lines.gaps) {
      EXPECT_EQ(gap.after, 1u);
      EXPECT_EQ(gap.fault, NameFault::kLineBreak);
    }
    EXPECT_EQ(ReadBack(lines),
              (std::vector<std::string>{Under("a/first"), "gap " + Under("b/" + bad + "2/inside"),
                                        "gap " + Under("b/" + bad + "3/inside"),
                                        "gap " + Under("b/" + bad), Under("c/later")}));

    ListedFile any;
    ASSERT_FALSE(BuildTree(root_, list_, {}, &any, nullptr, ListForm::kPrivate));
    EXPECT_TRUE(any.gaps.empty());
    EXPECT_EQ(ReadBack(any),
              (std::vector<std::string>{Under("a/first"), Under("b/" + bad + "2/inside"),
                                        Under("b/" + bad + "3/inside"), Under("b/" + bad),
                                        Under("c/later")}));
    std::string nul_ended;
    for (const std::string& path : ReadBack(any)) nul_ended += path + '\0';
    EXPECT_EQ(test::ReadFile(list_), nul_ended);
  }
}

// A root whose own path holds a line break begins no line.
TEST_F(Listing, RootWithLineBreakEndsTheListing) {
  const std::string root = dir_.MakeDir("line\nbreak");
  dir_.Write("line\nbreak/a");
  const std::optional<ListingError> failure = BuildTree(root, list_);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->step, ListingStep::kLineBreakInName);
  EXPECT_EQ(failure->path, root);
  EXPECT_FALSE(fs::exists(list_));
  EXPECT_FALSE(BuildTree(root, list_, {}, nullptr, nullptr, ListForm::kPrivate));
}

TEST_F(Listing, ListThatCannotBeWrittenIsReported) {
  for (int i = 0; i < 20; ++i) dir_.Write("R/file" + std::to_string(i));
  const test::ChildResult child = test::RunChild([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100, 100};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const std::optional<ListingError> failure = BuildTree(root_, list_);
    return failure && failure->step == ListingStep::kWriteList && failure->path == list_ &&
                   failure->error == std::errc::file_too_large
               ? 0
               : 1;
  });
  EXPECT_EQ(child.exit_code, 0);
}

// Runs without the power to read any directory, as a user would.
TEST_F(Listing, UnreadableDirectoryIsReported) {
  if (!test::CanDropReadOverride()) GTEST_SKIP() << "cannot drop the read override";
  dir_.Write("R/a/x");
  dir_.Write("R/b/y");
  dir_.Write("R/c/z");
  ASSERT_EQ(::chmod(Under("b").c_str(), 0), 0);
  const std::string locked_folder = dir_.MakeDir("locked");
  ASSERT_EQ(::chmod(locked_folder.c_str(), 0555), 0);
  const test::ChildResult child = test::RunChild(
      [&] {
        const auto report = [](const std::optional<ListingError>& failure) {
          if (!failure) return std::string("none\n");
          return std::to_string(static_cast<int>(failure->step)) + " " + failure->path + " " +
                 std::to_string(failure->error.value()) + "\n";
        };
        std::string out = report(BuildTree(root_, list_));
        out += fs::exists(list_) ? "list|" : "no list|";
        out += report(BuildTree(Under("b"), list_));
        out += report(BuildTree(root_, locked_folder + "/TREE.DAT"));
        std::fputs(out.c_str(), stdout);
        return 0;
      },
      test::WithoutReadOverride());
  const auto code = [](ListingStep step) { return std::to_string(static_cast<int>(step)); };
  const std::string denied = std::to_string(EACCES);
  EXPECT_EQ(child.out,
            code(ListingStep::kReadDirectory) + " " + Under("b") + " " + denied + "\n" +
                "no list|" +
                code(ListingStep::kOpenRoot) + " " + Under("b") + " " + denied + "\n" +
                code(ListingStep::kCreateList) + " " + locked_folder + "/TREE.DAT " + denied + "\n");
}

// A process in a mount namespace of its own, with a tmpfs over each of
// folders holding the file "important": its /proc/PID/root shows them, the
// same paths here show the folders beneath. Ends with the test.
class MountNamespace {
 public:
  MountNamespace(const TempDir& dir, const std::vector<std::string>& folders) {
    std::string mounts;
    for (const std::string& folder : folders) {
      mounts += "mount -t tmpfs tmpfs '" + folder + "' && echo secret >'" + folder +
                "/important' || exit 1; ";
    }
    const std::string pid_file = dir / "ns.pid";
    const std::string command = "unshare --mount --propagation private sh -c \"" + mounts +
                                "echo \\$\\$ >'" + pid_file + ".new' && mv '" + pid_file +
                                ".new' '" + pid_file + "' && exec sleep 300\" >/dev/null 2>&1 &";
    if (std::system(command.c_str()) != 0) return;
    for (int tries = 0; tries < 100 && pid_ <= 0; ++tries) {
      std::ifstream(pid_file) >> pid_;
      if (pid_ <= 0) ::usleep(50'000);
    }
  }
  ~MountNamespace() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
  }
  bool Ready() const { return pid_ > 0; }
  // path as this process's namespace shows it.
  std::string Inside(const std::string& path) const {
    return "/proc/" + std::to_string(pid_) + "/root" + path;
  }

 private:
  pid_t pid_ = 0;
};

struct MagicLinkCase {
  const char* name;
  std::vector<std::string> links;  // "link=target", target outside the namespace unless "@"
  const char* failing;             // the link the walk cannot tell apart, or "" to list
};

// A link through /proc/PID/root opens a folder that is not the one at its
// resolved path: its folder is never ruled listed by that path.
TEST_F(Listing, LinkThatOpensAnotherFolderThanItsPathIsNeverSkipped) {
  const std::string mounted[] = {"R/data", "E/sub", "R/d", "X/data"};
  std::vector<std::string> folders;
  for (const std::string& folder : mounted) folders.push_back(dir_.MakeDir(folder));
  dir_.Write("E/sub/host");
  const MountNamespace ns(dir_, folders);
  if (!ns.Ready()) GTEST_SKIP() << "no mount namespace here";
  const MagicLinkCase cases[] = {
      {"walked before", {"z=@R/data"}, "z"},
      {"below a tree listed through a link", {"a=E", "z=@E/sub"}, "z"},
      {"an ancestor on the chain", {"d/z=@R/d"}, "d/z"},
      {"nothing seen before: entered", {"z=@X/data"}, ""},
  };
  for (const MagicLinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> made;
    for (const std::string& link : c.links) {
      const std::size_t equals = link.find('=');
      std::string target = link.substr(equals + 1);
      target = target[0] == '@' ? ns.Inside(dir_ / target.substr(1)) : dir_ / target;
      made.push_back(Under(link.substr(0, equals)));
      fs::create_symlink(target, made.back());
    }
    const std::optional<ListingError> failure = BuildTree(root_, list_);
    if (*c.failing == '\0') {
      EXPECT_FALSE(failure) << failure->path;
      EXPECT_EQ(test::ReadFile(list_), Lines({Under("z/important")}));
    } else {
      ASSERT_TRUE(failure);
      EXPECT_EQ(failure->step, ListingStep::kCannotTellApart);
      EXPECT_EQ(failure->path, Under(c.failing));
    }
    for (const std::string& link : made) fs::remove(link);
  }
}

}  // namespace
}  // namespace mirvel
