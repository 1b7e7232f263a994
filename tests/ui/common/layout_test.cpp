#include "ui/common/layout.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/common/window_texts.h"

namespace mirvel::layout {
namespace {

// A client area of a window at its minimum outer size, frame and title bar
// taken off (the size does not matter to the arithmetic, only its shape).
constexpr float kW = 6680, kH = 4535;

TEST(ArrangeMainTest, StretchesCentresAndCornersInTheFrame) {
  const MainPlaces p = ArrangeMain(kW, kH);
  EXPECT_EQ(p.fraMain, (Twips{0, 0, kW, kH}));
  EXPECT_EQ(p.cmdInp, (Twips{120, 360, 2535, 375}));
  EXPECT_EQ(p.cmdOut, (Twips{120, 960, 2535, 375}));
  EXPECT_EQ(p.txtInp, (Twips{2760, 360, kW - 2760 - 150, 375}));
  EXPECT_EQ(p.txtOut, (Twips{2760, 960, kW - 2760 - 150, 375}));
  EXPECT_EQ(p.lblMsg, (Twips{120, 1560, kW - 120 - 150, 975}));
  EXPECT_EQ(p.cmdStart, (Twips{(kW - 2895) / 2, 3240, 2895, 375}));
  EXPECT_EQ(p.cmdAbout, (Twips{kW - 1455 - 150, kH - 375 - 150, 1455, 375}));
  EXPECT_EQ(p.cmdExit, (Twips{kW - 1455 - 1455 - 300, kH - 375 - 150, 1455, 375}));
  EXPECT_EQ(p.cmdAll, (Twips{120, kH - 375 - 150, 1455, 375}));
}

TEST(ArrangeMainTest, HalfTwipsAreKept) {
  const MainPlaces p = ArrangeMain(6681, kH);
  EXPECT_FLOAT_EQ(p.cmdStart.left, 1893);
  EXPECT_FLOAT_EQ(ArrangeMain(6682, kH).cmdStart.left, 1893.5f);
}

struct Growth {
  const char* name;
  float dw, dh;
};

class ArrangeGrowthTest : public testing::TestWithParam<Growth> {};

// Widening by N widens the boxes and the label by N, moves the corner buttons
// by N and the start button by N / 2; growing taller moves only the bottom
// row down.
TEST_P(ArrangeGrowthTest, MovesOnlyWhatFollowsTheEdges) {
  const auto [name, dw, dh] = GetParam();
  const MainPlaces a = ArrangeMain(kW, kH);
  const MainPlaces b = ArrangeMain(kW + dw, kH + dh);
  EXPECT_EQ(b.cmdInp, a.cmdInp);
  EXPECT_EQ(b.cmdOut, a.cmdOut);
  for (auto [x, y] : {std::pair{a.txtInp, b.txtInp}, {a.txtOut, b.txtOut}, {a.lblMsg, b.lblMsg}}) {
    EXPECT_FLOAT_EQ(y.width - x.width, dw);
    EXPECT_EQ(y.left, x.left);
    EXPECT_EQ(y.top, x.top);
    EXPECT_EQ(y.height, x.height);
  }
  EXPECT_FLOAT_EQ(b.cmdStart.left - a.cmdStart.left, dw / 2);
  EXPECT_EQ(b.cmdStart.top, a.cmdStart.top);
  for (auto [x, y] : {std::pair{a.cmdAbout, b.cmdAbout}, {a.cmdExit, b.cmdExit}}) {
    EXPECT_FLOAT_EQ(y.left - x.left, dw);
    EXPECT_FLOAT_EQ(y.top - x.top, dh);
    EXPECT_EQ(y.width, x.width);
  }
  EXPECT_EQ(b.cmdAll.left, a.cmdAll.left);
  EXPECT_FLOAT_EQ(b.cmdAll.top - a.cmdAll.top, dh);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ArrangeGrowthTest,
                         testing::Values(Growth{"wider", 1500, 0}, Growth{"taller", 0, 900},
                                         Growth{"both", 333, 777}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CentredTest, HalvesAreNotCut) {
  EXPECT_FLOAT_EQ(Centred(19200, 6800), 6200);
  EXPECT_FLOAT_EQ(Centred(19201, 6800), 6200.5f);
  // A window larger than the screen starts above or left of it.
  EXPECT_FLOAT_EQ(Centred(4000, 5000), -500);
}

TEST(AboutOkTest, CentredOnTheOuterWidth) {
  EXPECT_EQ(AboutOk(5500), (Twips{2202.5f, 3120, 1095, 375}));
}

TEST(WindowTextsTest, JoinedCaptionAndMessage) {
  EXPECT_EQ(window_texts::AboutCaption(), "О программе 'Мирвель'");
  EXPECT_EQ(window_texts::AlreadyRunningText(), "Программа Мирвель уже запущена!");
  // 53 blanks between the version and the date; 74 characters.
  const std::string version = window_texts::kAboutVersion;
  EXPECT_NE(version.find("1.00" + std::string(53, ' ') + "20.11.2000"), std::string::npos);
}

}  // namespace
}  // namespace mirvel::layout
