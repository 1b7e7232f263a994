// Manifest lines as sha256sum writes and reads them, and manifests written
// and checked by a run's parallel readers.
#include "compare/sums/manifest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compare/run.h"
#include "compare/sums/sha256.h"
#include "tests/support/fixture.h"

namespace mirvel {
namespace {

// The products pass 255 from i = 29 on and the cast keeps the low byte: 28 * 9 = 252 gives fc, 29
// * 9 = 261 gives 05.
Sha256Digest Counting() {
  Sha256Digest digest;
  for (std::size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<unsigned char>(i * 9);
  return digest;
}

constexpr char kCountingHex[] = "0009121b242d363f48515a636c757e879099a2abb4bdc6cfd8e1eaf3fc050e17";

TEST(ManifestLine, WrittenAndReadAsSha256sumDoes) {
  struct Case {
    std::string name;
    std::string line;
  };
  // A name holding a backslash, line feed or carriage return is written with escapes, and a
  // backslash before the digest marks such a line; a plain name gets neither.
  const Case cases[] = {
      {"a/b c", std::string(kCountingHex) + "  a/b c\n"},
      {"back\\slash", "\\" + std::string(kCountingHex) + "  back\\\\slash\n"},
      {"line\nfeed", "\\" + std::string(kCountingHex) + "  line\\nfeed\n"},
      {"carriage\rreturn", "\\" + std::string(kCountingHex) + "  carriage\\rreturn\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string line = SumLine(Counting(), c.name);
    EXPECT_EQ(line, c.line);
    Sha256Digest digest{};
    std::string relative;
    // SumLine ends its line with a line feed, which is cut off here because the parser is given
    // the bare line.
    ASSERT_TRUE(ParseSumLine(std::string_view(line).substr(0, line.size() - 1), digest, relative));
    EXPECT_EQ(digest, Counting());
    EXPECT_EQ(relative, c.name);
  }
}

TEST(ManifestLine, WhatReadsAndWhatDoesNot) {
  const std::string hex = kCountingHex;
  std::string upper = hex;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    std::string line;
    bool reads;
    std::string relative;
  };
  // The name begins after exactly two characters, a space and then a space or '*', so a third
  // space belongs to the name. Leading "./" steps are dropped, but an empty, "." or ".." step
  // further in refuses the line.
  const Case cases[] = {
      {hex + " *binary", true, "binary"},
      {upper + "  upper", true, "upper"},
      {hex + "  ./././dot", true, "dot"},
      {hex + "  a/ b /c", true, "a/ b /c"},
      {hex + "   lead", true, " lead"},
      {hex + "  ", false, ""},
      {hex + " one", false, ""},
      {hex.substr(1) + "  short", false, ""},
      {"g" + hex.substr(1) + "  not hex", false, ""},
      {"\\" + hex + "  bad\\tescape", false, ""},
      {"\\" + hex + "  ends\\", false, ""},
      {hex + "  /absolute", false, ""},
      {hex + "  a//b", false, ""},
      {hex + "  a/../b", false, ""},
      {hex + "  a/./b", false, ""},
      {hex + "  a/", false, ""},
      {"SHA256 (a) = " + hex, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Sha256Digest digest{};
    std::string relative;
    EXPECT_EQ(ParseSumLine(c.line, digest, relative), c.reads);
    if (c.reads) {
      EXPECT_EQ(relative, c.relative);
    }
  }
}

// Many files by several readers: the lines come in list order, each with its
// file's digest, and the check by several readers agrees.
TEST(ManifestRun, WrittenAndCheckedByParallelReaders) {
  test::TempDir dir;
  const std::string control = dir.MakeDir("R");
  std::string expected;
  // Sizes run from 0 to 298,103 bytes, so the readers' work is uneven. Adding 1000 keeps every
  // number at four digits, which makes byte order within a folder the same as number order.
  for (int i = 0; i < 300; ++i) {
    const std::string name = "d" + std::to_string(i % 7) + "/f" + std::to_string(1000 + i);
    dir.Write("R/" + name, std::string(static_cast<std::size_t>(i) * 997, static_cast<char>('a' + i % 26)));
  }
  dir.Write("R/empty");
  // This file is listed just before "empty", so another reader can finish that one while these 5
  // MiB are still being hashed; the lines must keep list order all the same.
  dir.Write("R/big", std::string(5 << 20, 'x'));
  const std::string sums = dir / "SUMS";
  for (const unsigned jobs : {1u, 4u, 16u}) {
    SCOPED_TRACE(jobs);
    RunOptions write;
    write.sums = RunOptions::Sums::kWrite;
    write.manifest = sums;
    write.digests = MakeSha256;
    RunHost host;
    const RunResult written = ComparisonRun(host, {control, ""}, dir / "list", jobs, write).Execute();
    ASSERT_EQ(written.outcome, RunOutcome::kSuccess) << written.last_word;
    EXPECT_EQ(written.processed, 302u);
    const std::string manifest = test::ReadFile(sums);
    // The single reader's manifest becomes the reference that the runs with 4 and 16 readers must
    // match byte for byte.
    if (expected.empty()) expected = manifest;
    EXPECT_EQ(manifest, expected);
    EXPECT_TRUE(manifest.ends_with(
        "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855  empty\n"));

    RunOptions check;
    check.sums = RunOptions::Sums::kCheck;
    check.manifest = sums;
    check.digests = MakeSha256;
    // Writing takes the tree as the first root, checking takes it as the second.
    EXPECT_EQ(ComparisonRun(host, {"", control}, dir / "list", jobs, check).Execute().outcome,
              RunOutcome::kSuccess);
  }
  // This is the file of i = 10, as 10 % 7 = 3; the manifest still holds the digest of its 9970
  // bytes of 'k'.
  dir.Write("R/d3/f1010", "changed");
  RunOptions check;
  check.sums = RunOptions::Sums::kCheck;
  check.manifest = sums;
  check.digests = MakeSha256;
  RunHost host;
  const RunResult result = ComparisonRun(host, {"", control}, dir / "list", 8, check).Execute();
  EXPECT_EQ(result.outcome, RunOutcome::kMismatch);
  EXPECT_NE(result.last_word.find("[/d3/f1010]"), std::string::npos) << result.last_word;
}

}  // namespace
}  // namespace mirvel
