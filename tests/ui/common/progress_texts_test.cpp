// Counts, sizes and the caption as the windows write them.
#include "ui/common/progress_texts.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace mirvel {
namespace {

namespace shown = progress_texts;

TEST(ProgressTexts, CountsAndSizesAsARussianReaderWritesThem) {
  EXPECT_EQ(shown::Count(0), "0");
  EXPECT_EQ(shown::Count(999), "999");
  EXPECT_EQ(shown::Count(2018), "2 018");
  EXPECT_EQ(shown::Count(1234567), "1 234 567");
  // Three digits are kept while a fraction shows: 5165 / 1024 is about 5.044, giving 5,04, and 50
  // MiB plus 420 KiB is about 50.41, giving 50,4. The | adds there because 420 KiB fits in the 20
  // bits the shift left clear.
  const struct {
    std::uint64_t bytes;
    const char* text;
  } sizes[] = {
      {0, "0 Б"},
      {812, "812 Б"},
      {5165, "5,04 КиБ"},
      {std::uint64_t{504} << 20, "504 МиБ"},
      {std::uint64_t{50} << 20 | std::uint64_t{420} << 10, "50,4 МиБ"},
      {std::uint64_t{3} << 40, "3,00 ТиБ"},
  };
  // The byte count is streamed so that a failure names its row.
  for (const auto& s : sizes) EXPECT_EQ(shown::Size(s.bytes), s.text) << s.bytes;
}

TEST(ProgressTexts, TheSuccessLineAndTheCaption) {
  RunProgress progress;
  progress.files_done = 2018;
  progress.bytes_done = std::uint64_t{504} << 20;
  EXPECT_EQ(shown::Checked(progress), "Проверено файлов: 2 018, 504 МиБ.");
  // Without a percentage the caption is the bare name.
  EXPECT_EQ(shown::Caption(std::nullopt), "Мирвель");
  EXPECT_EQ(shown::Caption(42), "Мирвель — 42 %");
}

}  // namespace
}  // namespace mirvel
