#include "cli/paint_throttle.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace mirvel {
namespace {

PaintThrottle::Clock::time_point g_now;
PaintThrottle::Clock::time_point FakeNow() { return g_now; }

struct Script {
  // Steps "R5" (request at 5 ms), "P20" (pulse at 20 ms).
  const char* steps;
  // Whether a paint is done after each step: '.' none, '+' one.
  const char* paints;
};

class PaintThrottleTest : public ::testing::TestWithParam<Script> {};

TEST_P(PaintThrottleTest, PaintsAtMostOncePerIntervalAndPaysWhatIsOwed) {
  int painted = 0;
  PaintThrottle throttle([&] { ++painted; }, std::chrono::milliseconds(16), &FakeNow);
  std::istringstream steps(GetParam().steps);
  std::string seen;
  std::string step;
  while (steps >> step) {
    g_now = PaintThrottle::Clock::time_point{} + std::chrono::milliseconds(std::stoi(step.substr(1)));
    const int before = painted;
    switch (step[0]) {
      case 'R': throttle.Request(); break;
      case 'P': throttle.Pulse(); break;
    }
    seen += painted > before ? '+' : '.';
  }
  EXPECT_EQ(seen, GetParam().paints) << GetParam().steps;
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, PaintThrottleTest,
    ::testing::Values(
        Script{"R0", "+"},                       // the first pair shows at once
        Script{"R0 R5 R10 R16", "+..+"},         // then once per frame
        Script{"R0 R5 P10 P15 P16 P40", "+...+."},  // an owed paint is paid between blocks
        Script{"R0 P5 P30", "+.."},              // nothing owed, nothing paid
        Script{"R0 R20 R30 R36", "++.+"},
        Script{"R100 R101 P116 R117 R133", "+.+.+"}));

}  // namespace
}  // namespace mirvel
