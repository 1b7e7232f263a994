// Micro-benchmarks of the engine's two hot paths: comparing a pair of files
// and listing a tree. The whole-program figures come from compare_bench.sh.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "compare/file_compare.h"
#include "compare/tree_listing.h"

namespace {

namespace fs = std::filesystem;

// The folder is wiped and made once, when the static is first initialised; later calls return the
// same path, so what one benchmark writes is still there for the next.
fs::path Scratch() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / "mirvel-engine-bench";
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

void WriteFile(const fs::path& path, std::size_t size) {
  std::ofstream out(path, std::ios::binary);
  // The bytes run 0, 131, 11, 142 and repeat after 251, which divides no power of two, so
  // neighbouring 4 KiB blocks differ.
  for (std::size_t i = 0; i < size; ++i) out.put(static_cast<char>(i * 131 % 251));
}

void BM_FilesEqual(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const fs::path a = Scratch() / ("a" + std::to_string(size));
  const fs::path b = Scratch() / ("b" + std::to_string(size));
  WriteFile(a, size);
  // An exact copy leaves no early difference to stop at.
  fs::copy_file(a, b, fs::copy_options::overwrite_existing);
  for (auto _ : state) {
    benchmark::DoNotOptimize(mirvel::FilesEqual(a.native(), b.native()).result);
  }
  // Both files count: an argument of 4096 is 8192 bytes an iteration.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0) * 2);
}
BENCHMARK(BM_FilesEqual)->Arg(4096)->Arg(1 << 20)->Arg(16 << 20);

void BM_BuildTree(benchmark::State& state) {
  const fs::path root = Scratch() / "tree";
  // The library may call this function several times while it settles the iteration count; the
  // tree is written on the first call alone.
  if (!fs::exists(root)) {
    for (int d = 0; d < 20; ++d) {
      const fs::path dir = root / ("d" + std::to_string(d));
      fs::create_directories(dir);
      for (int f = 0; f < 250; ++f) WriteFile(dir / ("f" + std::to_string(f)), 1);
    }
  }
  const std::string list = (Scratch() / "TREE.DAT").native();
  for (auto _ : state) benchmark::DoNotOptimize(mirvel::BuildTree(root.native(), list));
  // 20 folders of 250 files make the 5000 items.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 5000);
}
BENCHMARK(BM_BuildTree);

}  // namespace

BENCHMARK_MAIN();
