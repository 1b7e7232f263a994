// The counting mirvel-check's progress line and the windows share.
#include "compare/progress_count.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace mirvel {
namespace {

using std::chrono::seconds;

RunProgress At(std::uint64_t files_done, std::uint64_t files_total, std::uint64_t bytes_done,
               std::uint64_t bytes_total) {
  RunProgress progress;
  progress.files_done = files_done;
  progress.files_total = files_total;
  progress.bytes_done = bytes_done;
  progress.bytes_total = bytes_total;
  return progress;
}

// By bytes when there are any, else by files; 100 only when every file is done.
TEST(ProgressCount, PercentIsTheShareOfBytesHundredOnlyWhenFinished) {
  const struct {
    RunProgress at;
    int percent;
  } cases[] = {
      {At(1, 4, 42, 100), 42},
      {At(3, 4, 100, 100), 99},
      {At(4, 4, 100, 100), 100},
      {At(1, 4, 0, 0), 25},
      {At(0, 0, 0, 0), 100},
      {At(1, 2, 150, 100), 99},  // a file grew since the listing
  };
  for (const auto& c : cases) {
    ProgressCount count;
    count.Update(c.at);
    EXPECT_EQ(count.Percent(), c.percent) << c.at.bytes_done << " " << c.at.files_done;
  }
  EXPECT_FALSE(ProgressCount().Counting());
}

// The time the comparison took, scaled to what is left, once it has run a
// second; never once finished.
TEST(ProgressCount, TimeLeftIsGuessedFromTheTimeTaken) {
  const ProgressCount::Clock::time_point start{};
  ProgressCount count;
  count.Update(At(0, 4, 0, 400), start);
  EXPECT_EQ(count.Left(start + seconds(5)), std::nullopt) << "nothing done";
  count.Update(At(1, 4, 100, 400), start + seconds(1));
  EXPECT_EQ(count.Left(start + std::chrono::milliseconds(900)), std::nullopt) << "too soon";
  EXPECT_EQ(count.Left(start + seconds(2)), seconds(6));
  count.Update(At(4, 4, 400, 400), start + seconds(8));
  EXPECT_EQ(count.Left(start + seconds(8)), std::nullopt);
}

TEST(ProgressCount, SizesInBinaryUnitsAndClockTimes) {
  EXPECT_TRUE(SizeOf(1023).whole);
  EXPECT_EQ(std::string(SizeOf(1023).unit), "Б");
  const ByteSize kib = SizeOf(1536);
  EXPECT_FALSE(kib.whole);
  EXPECT_EQ(kib.value, 1.5);
  EXPECT_EQ(std::string(kib.unit), "КиБ");
  EXPECT_EQ(std::string(SizeOf(std::uint64_t{504} << 20).unit), "МиБ");
  EXPECT_EQ(std::string(SizeOf(std::uint64_t{1} << 62).unit), "ПиБ");
  EXPECT_EQ(ClockText(seconds(65)), "1:05");
  EXPECT_EQ(ClockText(seconds(3723)), "1:02:03");
}

}  // namespace
}  // namespace mirvel
