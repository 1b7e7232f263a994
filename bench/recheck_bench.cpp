// «Проверить снова» against what it should cost: over a tree of 2 000
// files with three findings, the re-check of the three rows beside a run of
// those three pairs alone and the whole check of the tree.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "compare/run.h"
#include "compare/system/native_fs.h"
#include "ui/common/findings_run.h"
#include "ui/common/window_run.h"

namespace {

namespace fs = std::filesystem;
using namespace mirvel;

constexpr int kFiles = 2000;
constexpr std::size_t kSize = 64 << 10;
// Paths relative to either side, used both to damage the copy and to name the pairs in
// BM_ThreePairs. They must exist in the tree: d0 to d19, each with f0 to f99.
const char* const kFound[] = {"d3/f17", "d9/f5", "d15/f80"};

// R and its copy C, 100 files a folder, three of the copy's files damaged.
fs::path Tree() {
  static const fs::path dir = [] {
    const fs::path d = fs::temp_directory_path() / "mirvel-recheck-bench";
    fs::remove_all(d);
    const std::string content(kSize, 'x');
    for (int i = 0; i < kFiles; ++i) {
      // File 317 becomes d3/f17, file 1580 d15/f80.
      const std::string relative = "d" + std::to_string(i / 100) + "/f" + std::to_string(i % 100);
      for (const char* side : {"R", "C"}) {
        fs::create_directories((d / side / relative).parent_path());
        std::ofstream(d / side / relative, std::ios::binary) << content;
      }
    }
    // Opening for output truncates, so these files shrink from 65536 bytes to 7 and differ in size
    // as well as content.
    for (const char* found : kFound) std::ofstream(d / "C" / found, std::ios::binary) << "damaged";
    return d;
  }();
  return dir;
}

std::string Side(const char* side) { return native::PathText(Tree() / side); }
std::string List() { return native::PathText(Tree() / "TREE.DAT"); }

// Draws nothing, so the timings hold the run's own work and not a window's.
class Quiet final : public FindingsView {
 public:
  void ShowRows(const ShownRows&) override {}
  void ShowStatus(const std::string&) override {}
  void ShowShare(std::optional<int>) override {}
  void ShowRecheckable(bool) override {}
  void ShowWaitPointer(bool) override {}
  void ShowMessage(const std::string&) override {}
};

void FrameToTheEnd(FindingsRun& findings, FindingsView& view) {
  // The run advances by polling. Each pass sleeps after its frame, so a timed re-check includes up
  // to about one such pause past its real end.
  while (findings.Active()) {
    findings.Frame(view);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

class KeepGoingHost final : public RunHost {
 public:
  bool KeepGoing() override { return true; }
};

// The full run and the first findings run are setup outside the timed loop; they fill the rows
// that each iteration then checks again.
void BM_Recheck(benchmark::State& state) {
  RunSession session;
  Quiet view;
  struct : RunView {
    void ShowCaption(const std::string&) override {}
    void PaintCaptionNow() override {}
    void ShowWaitPointer(bool) override {}
    void ShowMessage(const std::string&) override {}
  } main;
  session.Start(Side("R"), Side("C"), WindowRun(List()));
  while (session.Active()) session.Frame(main);
  // Built on the session after its run has ended.
  FindingsRun findings(session, List());
  findings.Start(Side("R"), Side("C"), view);
  FrameToTheEnd(findings, view);
  for (auto _ : state) {
    if (!findings.Recheck(view)) state.SkipWithError("re-check refused");
    FrameToTheEnd(findings, view);
  }
  // Shown beside the time, so that a re-check over some other number of rows than the three
  // damaged files is noticed.
  state.counters["rows"] = double(findings.Model().Rows().size());
}
BENCHMARK(BM_Recheck)->Unit(benchmark::kMillisecond);

void BM_ThreePairs(benchmark::State& state) {
  std::vector<NamedPath> named;
  for (const char* found : kFound) named.push_back({native::PathText(fs::path(found))});
  RunOptions options;
  // The options hold a pointer, so the vector has to outlive every run in the loop.
  options.named = &named;
  for (auto _ : state) {
    KeepGoingHost host;
    benchmark::DoNotOptimize(
        ComparisonRun(host, {Side("R"), Side("C")}, List(), 0, options).Execute().counts);
  }
}
BENCHMARK(BM_ThreePairs)->Unit(benchmark::kMillisecond);

void BM_WholeCheck(benchmark::State& state) {
  // The same host and folders as BM_ThreePairs but no named paths, so all 2000 pairs are in the
  // run.
  for (auto _ : state) {
    KeepGoingHost host;
    benchmark::DoNotOptimize(ComparisonRun(host, {Side("R"), Side("C")}, List()).Execute().counts);
  }
}
BENCHMARK(BM_WholeCheck)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
