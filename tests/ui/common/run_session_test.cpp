// The run's host on a thread of its own: what the window's thread is handed
// at each frame, the run's end, refusals, and real runs through it.
#include "ui/common/run_session.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "tests/ui/common/gate.h"

namespace mirvel {
namespace {

namespace fs = std::filesystem;
using testing::Gate;

// Records what the session hands it, in order.
class RecordingView : public RunView {
 public:
  void ShowCaption(const std::string& text) override { calls.push_back("caption " + text); }
  void PaintCaptionNow() override { calls.push_back("paint"); }
  void ShowWaitPointer(bool wait) override { calls.push_back(wait ? "hourglass" : "default"); }
  void ShowMessage(const std::string& text) override {
    calls.push_back("box " + text);
    if (on_box) on_box();
  }
  std::vector<std::string> Take() { return std::exchange(calls, {}); }

  std::vector<std::string> calls;
  std::function<void()> on_box;
};

// Frames, as the window's timer gives them, until the session is idle; a
// run that never ends fails the test instead of hanging it.
void FrameToTheEnd(RunSession& session, RunView& view) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (session.Active()) {
    ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the run did not end";
    session.Frame(view);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST(RunSession, EachFrameHandsOverWhatChangedTheCaptionAsItStandsNow) {
  RunSession session;
  RecordingView view;
  Gate first_done, go_on;
  std::thread::id run_thread;
  std::string texts;
  ASSERT_TRUE(session.Start(" control ", "copy  ", [&](RunHost& host, const RunFolders& folders) {
    run_thread = std::this_thread::get_id();
    texts = folders.control + "|" + folders.controlled;
    host.SetWaitPointer(true);
    host.SetCaption("first");
    host.RepaintNow();
    host.SetCaption("second");
    host.RepaintNow();
    host.ServiceEvents();
    first_done.Open();
    go_on.Wait();
    host.SetCaption("last");
    host.RepaintNow();
    host.SetWaitPointer(false);
    host.ShowMessage("the end");
    return RunResult{RunOutcome::kSuccess, "the end", 2};
  }));
  first_done.Wait();
  session.Frame(view);
  EXPECT_EQ(view.Take(), (std::vector<std::string>{"caption second", "hourglass"}));
  session.Frame(view);
  EXPECT_TRUE(view.Take().empty()) << "nothing changed since";
  EXPECT_TRUE(session.Active());

  go_on.Open();
  FrameToTheEnd(session, view);
  EXPECT_EQ(view.Take(),
            (std::vector<std::string>{"caption last", "paint", "default", "box the end"}));
  EXPECT_NE(run_thread, std::this_thread::get_id());
  EXPECT_EQ(texts, "control|copy") << "the box texts as they were at the start, trimmed";
  EXPECT_EQ(session.Result().outcome, RunOutcome::kSuccess);
  EXPECT_EQ(session.Result().processed, 2u);
}

TEST(RunSession, ABoxAskedForIsShownWithTheRunsEndNeverBefore) {
  RunSession session;
  RecordingView view;
  Gate asked, go_on;
  ASSERT_TRUE(session.Start("a", "b", [&](RunHost& host, const RunFolders&) {
    host.SetWaitPointer(false);
    host.ShowMessage("closing");
    asked.Open();
    go_on.Wait();  // the run has not returned yet
    return RunResult{};
  }));
  asked.Wait();
  session.Frame(view);
  EXPECT_EQ(view.Take(), std::vector<std::string>{"default"});
  go_on.Open();
  FrameToTheEnd(session, view);
  EXPECT_EQ(view.Take(), (std::vector<std::string>{"paint", "box closing"}));
}

// Work asked for is done on the run's thread while the run waits between
// two pairs, once; asked as the run has compared its last pair, before its
// end; refused with no run and once the run has ended.
TEST(RunSession, WorkBetweenPairsIsDoneOnTheRunsThread) {
  RunSession session;
  RecordingView view;
  EXPECT_FALSE(session.BetweenPairs([](RunHost&) {})) << "no run";
  for (const bool between : {true, false}) {
    SCOPED_TRACE(between ? "between two pairs" : "after the last pair");
    Gate asked, go_on;
    std::thread::id run_thread, work_thread;
    int works = 0;
    ASSERT_TRUE(session.Start("a", "b", [&](RunHost& host, const RunFolders&) {
      run_thread = std::this_thread::get_id();
      asked.Wait();
      if (between) {
        host.BetweenPairs();
        EXPECT_EQ(works, 1) << "done in the wait";
        host.BetweenPairs();
      }
      go_on.Open();
      return RunResult{};
    }));
    ASSERT_TRUE(session.BetweenPairs([&](RunHost& host) {
      work_thread = std::this_thread::get_id();
      ++works;
      EXPECT_FALSE(host.StopAsked());
    }));
    EXPECT_FALSE(session.BetweenPairs([](RunHost&) {})) << "the first is yet to be done";
    asked.Open();
    go_on.Wait();
    FrameToTheEnd(session, view);
    EXPECT_EQ(works, 1);
    EXPECT_EQ(work_thread, run_thread);
  }
  EXPECT_FALSE(session.BetweenPairs([](RunHost&) {})) << "ended";
}

// A success box after a check of a drive root names, on a line of its own,
// the system's names that were passed over; then, once the listing was
// done, what was compared. Any other box stays as the run said.
TEST(RunSession, ASuccessBoxNamesWhatADriveRootPassedOverThenWhatWasCompared) {
  const std::vector<std::string> two = {"$RECYCLE.BIN", "System Volume Information"};
  RunProgress compared;
  compared.files_done = compared.files_total = 2018;
  compared.bytes_done = compared.bytes_total = std::uint64_t{504} << 20;
  const std::string passed = "\nПропущены системные папки корня диска: $RECYCLE.BIN, System Volume Information";
  const std::string checked = "\nПроверено файлов: 2 018, 504 МиБ.";
  struct Case {
    RunOutcome outcome;
    std::vector<std::string> passed_over;
    std::optional<RunProgress> progress;
    std::string box;
  } cases[] = {
      {RunOutcome::kSuccess, two, compared, "Сравнение закончено. ОК!" + passed + checked},
      {RunOutcome::kSuccess, {}, compared, "Сравнение закончено. ОК!" + checked},
      {RunOutcome::kSuccess, two, std::nullopt, "Сравнение закончено. ОК!" + passed},
      {RunOutcome::kSuccess, {}, std::nullopt, "Сравнение закончено. ОК!"},
      {RunOutcome::kTrouble, two, compared, "Сравнение закончено. ОК!"},
  };
  for (const Case& c : cases) {
    RunSession session;
    RecordingView view;
    ASSERT_TRUE(session.Start("D:\\", "E:\\", [&](RunHost& host, const RunFolders&) {
      if (c.progress) host.Progress(*c.progress);
      host.ShowMessage("Сравнение закончено. ОК!");
      RunResult result{c.outcome, "Сравнение закончено. ОК!", 1};
      result.passed_over = c.passed_over;
      return result;
    }));
    FrameToTheEnd(session, view);
    EXPECT_EQ(view.Take().back(), "box " + c.box);
  }
}

// The share shows from kShareAfter on, once the listing is done, on each
// change only, in the watcher of whichever window frames the run; it goes
// before the run's box, and with a stop.
TEST(RunSession, TheShareShowsAfterTwoSecondsAndGoesWithTheRun) {
  static std::atomic<std::int64_t> now_ms{0};
  now_ms = 0;
  const auto clock = [] {
    return RunSession::Clock::time_point(std::chrono::milliseconds(now_ms.load()));
  };
  for (const bool stopped : {false, true}) {
    SCOPED_TRACE(stopped ? "stopped" : "ended");
    now_ms = 0;
    RunSession session(clock);
    std::vector<std::string> shown;
    session.WatchShare([&](std::optional<int> percent) {
      shown.push_back(percent ? std::to_string(*percent) : "none");
    });
    RecordingView view;
    view.on_box = [&] { shown.push_back("box"); };
    // Shared with the run, which a stop leaves to end on its own.
    const auto gates = std::make_shared<std::array<Gate, 3>>();
    Gate& listed = (*gates)[0];
    Gate& half = (*gates)[1];
    Gate& go_on = (*gates)[2];
    ASSERT_TRUE(session.Start("a", "b", [gates](RunHost& host, const RunFolders&) {
      RunProgress progress;
      progress.files_total = 2;
      progress.bytes_total = 200;
      host.Progress(progress);
      (*gates)[0].Open();
      (*gates)[1].Wait();
      progress.bytes_done = 84;
      host.Progress(progress);
      (*gates)[2].Wait();
      host.ShowMessage("done");
      return RunResult{RunOutcome::kMismatch, "done", 1};
    }));
    session.Frame(view);  // nothing yet
    listed.Wait();
    now_ms = 1999;
    session.Frame(view);
    EXPECT_TRUE(shown.empty()) << "too soon";
    now_ms = 2000;
    session.Frame(view);
    session.Frame(view);
    EXPECT_EQ(shown, std::vector<std::string>{"0"});
    half.Open();
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (shown.size() < 2) {
      ASSERT_LT(std::chrono::steady_clock::now(), give_up);
      session.Frame(view);
    }
    EXPECT_EQ(shown.back(), "42");
    if (stopped) {
      session.Stop(view);
      go_on.Open();
      EXPECT_EQ(shown, (std::vector<std::string>{"0", "42", "none"}));
      continue;
    }
    go_on.Open();
    FrameToTheEnd(session, view);
    EXPECT_EQ(shown, (std::vector<std::string>{"0", "42", "none", "box"}));
  }
}

TEST(RunSession, AStartWhileARunIsActiveIsRefusedAlsoDuringItsBox) {
  RunSession session;
  RecordingView view;
  Gate go_on;
  ASSERT_TRUE(session.Start("a", "b", [&](RunHost& host, const RunFolders&) {
    go_on.Wait();
    host.ShowMessage("done");
    return RunResult{};
  }));
  std::atomic<int> second_runs = 0;
  const auto second = [&](RunHost&, const RunFolders&) {
    ++second_runs;
    return RunResult{};
  };
  EXPECT_FALSE(session.Start("c", "d", second));
  bool active_in_box = false;
  int boxes = 0;
  view.on_box = [&] {
    ++boxes;
    active_in_box = session.Active();
    EXPECT_FALSE(session.Start("c", "d", second));
    session.Frame(view);  // the box's own event loop gives frames too
  };
  go_on.Open();
  FrameToTheEnd(session, view);
  EXPECT_TRUE(active_in_box);
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(second_runs, 0);
  // Idle again: the next start runs.
  view.on_box = {};
  ASSERT_TRUE(session.Start("c", "d", second));
  FrameToTheEnd(session, view);
  EXPECT_EQ(second_runs, 1);
}

// The window hears of each change of Active as it happens: at the start,
// after the end's box has closed, and at a stop; a refused start changes
// nothing.
TEST(RunSession, EachChangeOfActiveIsToldWhenItHappens) {
  RunSession session;
  RecordingView view;
  std::vector<bool> told;
  session.OnActiveChange([&] { told.push_back(session.Active()); });
  Gate go_on;
  const auto held = [&](RunHost& host, const RunFolders&) {
    go_on.Wait();
    host.ShowMessage("done");
    return RunResult{};
  };
  ASSERT_TRUE(session.Start("a", "b", held));
  EXPECT_EQ(told, std::vector<bool>{true});
  EXPECT_FALSE(session.Start("c", "d", held));
  session.Frame(view);
  EXPECT_EQ(told, std::vector<bool>{true});
  std::vector<bool> told_in_box;
  view.on_box = [&] { told_in_box = told; };
  go_on.Open();
  FrameToTheEnd(session, view);
  EXPECT_EQ(told_in_box, std::vector<bool>{true});
  EXPECT_EQ(told, (std::vector<bool>{true, false}));

  ASSERT_TRUE(session.Start("a", "b", [](RunHost& host, const RunFolders&) {
    while (!host.StopAsked()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return RunResult{};
  }));
  session.Stop(view);
  EXPECT_EQ(told, (std::vector<bool>{true, false, true, false}));
}

// A run that throws, or one that gets no thread, ends as a check not made
// that says why; the program goes on.
TEST(RunSession, ARunThatThrowsEndsAsNotMade) {
  RunSession session;
  RecordingView view;
  ASSERT_TRUE(session.Start("a", "b", [](RunHost&, const RunFolders&) -> RunResult {
    throw std::bad_alloc();
  }));
  FrameToTheEnd(session, view);
  const std::string box = "Не хватило памяти\n" +
                          std::make_error_code(std::errc::not_enough_memory).message() +
                          "\nСравнение не выполнено.";
  // A frame may come between the end's steps: the box comes last, with the end.
  const std::vector<std::string> calls = view.Take();
  const auto has = [&calls](const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  };
  EXPECT_TRUE(has("caption Сравнение не выполнено."));
  EXPECT_TRUE(has("default"));
  EXPECT_TRUE(has("paint"));
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), "box " + box);
  EXPECT_EQ(session.Result().outcome, RunOutcome::kTrouble);
  EXPECT_EQ(session.Result().last_word, box);
}

TEST(RunSession, ARunWithoutAThreadEndsAsNotMade) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Room for no thread's stack, of a size no stack kept from an earlier
    // thread has.
    pthread_attr_t big;
    pthread_attr_init(&big);
    pthread_attr_setstacksize(&big, std::size_t{256} << 20);
    pthread_setattr_default_np(&big);
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlimit room{static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE) + (1 << 20),
                      RLIM_INFINITY};
    ::setrlimit(RLIMIT_AS, &room);
    bool ran = false;
    RunSession session;
    RecordingView view;
    const bool started = session.Start("a", "b", [&ran](RunHost&, const RunFolders&) {
      ran = true;
      return RunResult{RunOutcome::kSuccess, "ran"};
    });
    while (session.Active()) session.Frame(view);
    const std::vector<std::string> calls = view.Take();
    const bool told = !calls.empty() && calls.back().starts_with("box Не хватило ресурсов системы\n");
    ::_exit(started && !ran && told && session.Result().outcome == RunOutcome::kTrouble ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the program ended on a signal: " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(RunSession, ASessionGoneBeforeItsRunEndsDoesNotWaitForIt) {
  Gate go_on;
  auto finished = std::make_shared<Gate>();
  {
    RunSession session;
    ASSERT_TRUE(session.Start("a", "b", [&go_on, finished](RunHost& host, const RunFolders&) {
      go_on.Wait();
      host.SetCaption("nobody looks");  // the host outlives the session
      host.ShowMessage("nobody sees");
      finished->Open();
      return RunResult{};
    }));
  }
  go_on.Open();
  finished->Wait();
}

// Real runs of the engine through the session, on the run's own thread.
class SessionRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("mirvel-session-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    for (const char* side : {"control", "copy"}) {
      for (const char* name : {"a.txt", "sub/b.txt", "sub/c.txt"}) {
        fs::create_directories((root_ / side / name).parent_path());
        std::ofstream(root_ / side / name) << "bytes of " << name;
      }
    }
  }
  void TearDown() override { fs::remove_all(root_); }

  std::vector<std::string> Run() {
    RunSession session;
    RecordingView view;
    const std::string list = (root_ / "TREE.DAT").string();
    EXPECT_TRUE(session.Start((root_ / "control").string(), (root_ / "copy").string(),
                              [list](RunHost& host, const RunFolders& folders) {
                                return ComparisonRun(host, folders, list).Execute();
                              }));
    FrameToTheEnd(session, view);
    outcome_ = session.Result().outcome;
    return view.Take();
  }

  fs::path root_;
  RunOutcome outcome_ = RunOutcome::kTrouble;
};

// What the window shows once the run has ended, from the calls it got.
struct EndShown {
  std::string caption;          // the last one
  bool painted_after = false;   // a paint came after it, before any box
  std::string pointer;          // the last one before any box
  std::vector<std::string> boxes;
};

EndShown Shown(const std::vector<std::string>& calls) {
  EndShown shown;
  for (const std::string& call : calls) {
    if (call.starts_with("caption ")) {
      shown.caption = call.substr(8);
      shown.painted_after = false;
    } else if (call == "paint" && shown.boxes.empty()) {
      shown.painted_after = true;
    } else if ((call == "hourglass" || call == "default") && shown.boxes.empty()) {
      shown.pointer = call;
    } else if (call.starts_with("box ")) {
      shown.boxes.push_back(call.substr(4));
    }
  }
  return shown;
}

TEST_F(SessionRunTest, EqualTreesEndInTheSuccessBoxAfterTheLastPairIsPainted) {
  const std::vector<std::string> calls = Run();
  EXPECT_EQ(outcome_, RunOutcome::kSuccess);
  const EndShown shown = Shown(calls);
  EXPECT_EQ(shown.caption,
            "Обрабатываю файл\n[/a.txt]\nКоличество обработанных файлов - (3)");
  EXPECT_TRUE(shown.painted_after);
  EXPECT_EQ(shown.pointer, "default");
  const std::string box = "Сравнение закончено. ОК!\nПроверено файлов: 3, 50 Б.";
  EXPECT_EQ(shown.boxes, std::vector<std::string>{box});
  EXPECT_EQ(calls.back(), "box " + box);
  EXPECT_FALSE(fs::exists(root_ / "TREE.DAT"));
}

TEST_F(SessionRunTest, ADifferenceIsPaintedWithNoBoxAndTheListKept) {
  std::ofstream(root_ / "copy/sub/b.txt") << "other bytes";
  const EndShown shown = Shown(Run());
  EXPECT_EQ(outcome_, RunOutcome::kMismatch);
  EXPECT_EQ(shown.caption,
            "Обрабатываю файл\n[/sub/b.txt]\nКоличество обработанных файлов - (1)\n"
            "Несовпадение файлов");
  EXPECT_TRUE(shown.painted_after);
  EXPECT_EQ(shown.pointer, "default");
  EXPECT_TRUE(shown.boxes.empty());
  EXPECT_TRUE(fs::exists(root_ / "TREE.DAT"));
}

}  // namespace
}  // namespace mirvel
