// The pairs compared several at once and reported in list order, on either
// system.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "compare/run.h"
#include "tests/compare/run_hosts.h"
#include "tests/support/common_fixture.h"

namespace mirvel {
namespace {

namespace fs = std::filesystem;
using namespace test::run_texts;
using test::KeepGoingHost;
using test::ProgressText;
using test::RecordingHost;
using test::TempDir;
using test::WithoutPulses;

// The path of UTF-8 text, on either system.
fs::path PathOf(const std::string& path) {
  return std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size());
}

// A sparse file of length bytes, zeros but for the given bytes.
void Sparse(const std::string& path, std::uint64_t length,
            const std::vector<std::pair<std::uint64_t, char>>& bytes = {}) {
  const fs::path file = PathOf(path);
  fs::create_directories(file.parent_path());
  { std::ofstream(file, std::ios::binary | std::ios::trunc); }
  fs::resize_file(file, length);
  std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
  for (const auto& [offset, byte] : bytes) {
    out.seekp(static_cast<std::streamoff>(offset));
    out.put(byte);
  }
  ASSERT_TRUE(out.flush()) << path;
}

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// A later pair that finishes first is never reported before an earlier one.
// Big files are compared in ranges, so they finish last.
TEST(OrderedRun, FirstUnequalPairInListOrderIsReported) {
  struct Pair {
    std::string relative;
    std::uint64_t length;
    std::int64_t damage_at;  // -1 for none, -2 for missing in the copy
    std::int64_t also_at = -1;  // a second damage, later in the file
  };
  struct Case {
    const char* name;
    std::vector<Pair> pairs;
    std::string reported;
    std::uint64_t position;
    const char* verdict;
    const char* difference;  // of the finding, counted from 1 as cmp counts
  };
  const std::uint64_t big = 80 * kMiB + 3;
  const Case cases[] = {
      {"BigEqualThenSmallDifferent",
       {{"1/big", big, -1}, {"small", 10, 9}}, "/small", 2, kMismatch, "с байта 10"},
      {"BigDifferentAtItsEndThenSmallDifferent",
       {{"1/big", big, static_cast<std::int64_t>(big - 1)}, {"small", 10, 0}}, "/1/big", 1, kMismatch,
       "с байта 83 886 083"},
      {"BigDifferentAtARangeEdgeThenMissing",
       {{"1/big", big, static_cast<std::int64_t>(16 * kMiB)}, {"small", 10, -2}}, "/1/big", 1, kMismatch,
       "с байта 16 777 217"},
      // Ranges compared at once: the first byte that differs is the earlier
      // range's, whichever ends first.
      {"BigDifferentInTwoRanges",
       {{"1/big", big, static_cast<std::int64_t>(20 * kMiB + 7), static_cast<std::int64_t>(70 * kMiB)}},
       "/1/big", 1, kMismatch, "с байта 20 971 528"},
      {"BigEqualThenMissingThenDifferent",
       {{"1/big", big, -1}, {"2/missing", 5, -2}, {"small", 10, 3}}, "/2/missing", 2, kMissing, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir(test::MemoryFolder());
    for (const Pair& pair : c.pairs) {
      Sparse(dir / ("R/" + pair.relative), pair.length, {{pair.length - 1, 'e'}});
      if (pair.damage_at == -2) continue;
      std::vector<std::pair<std::uint64_t, char>> bytes{{pair.length - 1, 'e'}};
      if (pair.damage_at >= 0) bytes.emplace_back(pair.damage_at, 'x');
      if (pair.also_at >= 0) bytes.emplace_back(pair.also_at, 'x');
      Sparse(dir / ("C/" + pair.relative), pair.length, bytes);
    }
    for (const unsigned jobs : {1u, 4u, 16u}) {
      SCOPED_TRACE(jobs);
      const int descriptors = test::OpenDescriptorCount();
      RecordingHost host;
      const RunResult result =
          ComparisonRun(host, {dir / "R", dir / "C"}, dir / "TREE.DAT", jobs).Execute();
      EXPECT_EQ(result.last_word, ProgressText(c.reported, static_cast<int>(c.position)) + "\n" +
                                      c.verdict);
      EXPECT_EQ(result.processed, c.position);
      ASSERT_TRUE(result.finding);
      EXPECT_EQ(result.finding->difference, c.difference);
      EXPECT_EQ(test::OpenDescriptorCount(), descriptors);  // every file closed again
    }
  }
}

// Seeded random trees with random damage give, at every worker count, the
// same outcome, texts, host calls and list file as one reader.
TEST(OrderedRun, EveryWorkerCountAgreesWithOneReader) {
#ifdef _WIN32
  // Control characters, line breaks among them, and bytes that are no UTF-8
  // make names on POSIX only.
  const std::vector<std::string> names = {"a", "файл", "Б.txt", "x y", "z.dat", "Ёлка", "0",
                                          "long-name-" + std::string(40, 'n')};
#else
  const std::vector<std::string> names = {"a", "файл", "Б.txt", "x y", "odd\x01\x7f", "\xff\xfe",
                                          "z.dat", "Ёлка", "0", "long-name-" + std::string(40, 'n'),
                                          "line\nfeed"};
#endif
  // Lengths near the edges of blocks, reads and ranges.
  const std::vector<std::uint64_t> lengths = {0,        1,        4999,        5000,
                                              5001,     65535,    65537,       kMiB - 1,
                                              kMiB + 1, 3 * kMiB, 33 * kMiB + 7, 48 * kMiB};
  for (unsigned seed = 1; seed <= 16; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    const TempDir dir(test::MemoryFolder());
    const int files = 20 + static_cast<int>(pick(120));
    for (int i = 0; i < files; ++i) {
      std::string relative;
      for (std::size_t depth = pick(3); depth > 0; --depth) relative += names[pick(names.size())] + "/";
      relative += names[pick(names.size())] + std::to_string(i);
      // Big lengths are rarer, so a tree holds a few.
      std::uint64_t length = lengths[pick(pick(4) == 0 ? lengths.size() : 9)];
      std::vector<std::pair<std::uint64_t, char>> bytes;
      for (int b = 0; b < 3 && length > 0; ++b) bytes.emplace_back(pick(length), 'a' + pick(26));
      Sparse(dir / ("R/" + relative), length, bytes);
      switch (pick(4 * files)) {
        case 0: continue;  // missing in the copy
        case 1: ++length; break;  // a longer copy
        case 2: if (length > 0) --length; break;  // a shorter copy
        case 3:  // a flipped byte near an edge
          if (length > 0) {
            const std::uint64_t edges[] = {0, 4999, 5000, kMiB - 1, kMiB, 16 * kMiB - 1, 16 * kMiB, length - 1};
            bytes.emplace_back(std::min(edges[pick(std::size(edges))], length - 1), '!');
          }
          break;
        default: break;
      }
      Sparse(dir / ("C/" + relative), length, bytes);
    }
    std::string reference_list;
    RecordingHost reference;
    const RunResult expected =
        ComparisonRun(reference, {dir / "R", dir / "C"}, dir / "TREE.DAT", 1).Execute();
    if (fs::exists(PathOf(dir / "TREE.DAT"))) reference_list = test::ReadFile(dir / "TREE.DAT");
    for (const unsigned jobs : {2u, 3u, 8u, 0u}) {
      SCOPED_TRACE(testing::Message() << jobs << " jobs");
      fs::remove(PathOf(dir / "TREE.DAT"));
      RecordingHost host;
      const RunResult result =
          ComparisonRun(host, {dir / "R", dir / "C"}, dir / "TREE.DAT", jobs).Execute();
      EXPECT_EQ(result.outcome, expected.outcome);
      EXPECT_EQ(result.last_word, expected.last_word);
      EXPECT_EQ(result.processed, expected.processed);
      EXPECT_EQ(WithoutPulses(host), WithoutPulses(reference));
      EXPECT_EQ(fs::exists(PathOf(dir / "TREE.DAT")) ? test::ReadFile(dir / "TREE.DAT") : "", reference_list);
    }
  }
}

// Keep-going mode at several worker counts: every finding, in list order.
TEST(OrderedRun, KeepGoingFindsTheSameAtEveryWorkerCount) {
  const TempDir dir(test::MemoryFolder());
  for (int i = 0; i < 300; ++i) {
    const std::string relative = "d" + std::to_string(i % 7) + "/f" + std::to_string(i);
    const std::uint64_t length = i % 50 == 0 ? 40 * kMiB : static_cast<std::uint64_t>(i * 37);
    Sparse(dir / ("R/" + relative), length, {{length / 2, 'r'}});
    if (i % 41 == 5) continue;  // missing in the copy
    Sparse(dir / ("C/" + relative), length, {{length / 2, i % 23 == 3 ? 'c' : 'r'}});
  }
  KeepGoingHost reference;
  const RunResult expected =
      ComparisonRun(reference, {dir / "R", dir / "C"}, dir / "TREE.DAT", 1).Execute();
  EXPECT_EQ(expected.outcome, RunOutcome::kMissingInCopy);
  EXPECT_NE(reference.findings, "");
  for (const unsigned jobs : {2u, 5u, 0u}) {
    SCOPED_TRACE(testing::Message() << jobs << " jobs");
    KeepGoingHost host;
    const RunResult result =
        ComparisonRun(host, {dir / "R", dir / "C"}, dir / "TREE.DAT", jobs).Execute();
    EXPECT_EQ(result.outcome, expected.outcome);
    EXPECT_EQ(result.processed, 300u);
    EXPECT_EQ(host.findings, reference.findings);
    // Each pair's bytes once, whichever thread compared it and how far.
    EXPECT_EQ(host.progress.back().bytes_done, reference.progress.back().bytes_done);
  }
  EXPECT_EQ(reference.progress.back().bytes_done, reference.progress.back().bytes_total);
}

}  // namespace
}  // namespace mirvel
