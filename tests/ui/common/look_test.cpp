/*
 * Runs ChooseFace against made-up systems, so no real font is needed. A case supplies a table of
 * faces with their overflow, a substitute and the expected choice; the test turns the first two
 * into the callbacks ChooseFace takes, one telling which face a request yields, the other how
 * badly text overflows in it.
 */
#include "ui/common/look.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace mirvel::look {
namespace {

// A system: the faces it has, the one it gives for any other, and how many
// pixels the worst-fitting text lacks in each.
struct System {
  std::map<std::string, int> overflow;  // the faces installed
  std::string substitute;
  std::string Given(const std::string& face) const {
    // A missing face shows only through the different name that comes back.
    return overflow.contains(face) ? face : substitute;
  }
};

struct FaceCase {
  const char* name;
  System system;
  std::string chosen;
};

class ChooseFaceTest : public testing::TestWithParam<FaceCase> {};

TEST_P(ChooseFaceTest, AskedFaceElseTheFirstThatFits) {
  const FaceCase& c = GetParam();
  // The second callback uses at(), which throws for a face outside the table, so every substitute
  // in the cases has an entry of its own.
  const std::string chosen = ChooseFace(
      [&](const std::string& face) { return c.system.Given(face); },
      [&](const std::string& face) { return c.system.overflow.at(face); });
  EXPECT_EQ(chosen, c.chosen);
}

// The asked face wins even with an overflow of 3 against Tahoma's 0. With 4, 2 and 9, where
// nothing fits, the 2 wins.
INSTANTIATE_TEST_SUITE_P(
    Systems, ChooseFaceTest,
    testing::Values(
        FaceCase{"asked_given", {{{"MS Sans Serif", 3}, {"Tahoma", 0}}, "Tahoma"}, "MS Sans Serif"},
        FaceCase{"first_fallback_fits",
                 {{{"Microsoft Sans Serif", 0}, {"Tahoma", 0}, {"Wide", 9}}, "Wide"},
                 "Microsoft Sans Serif"},
        FaceCase{"second_fallback_fits",
                 {{{"Microsoft Sans Serif", 2}, {"Tahoma", 0}, {"Wide", 9}}, "Wide"},
                 "Tahoma"},
        FaceCase{"none_fits_least_overflow",
                 {{{"Microsoft Sans Serif", 4}, {"Tahoma", 2}, {"Wide", 9}}, "Wide"},
                 "Tahoma"},
        FaceCase{"no_fallback_installed", {{{"Wide", 9}}, "Wide"}, "Wide"},
        FaceCase{"substitute_fits_best",
                 {{{"Tahoma", 5}, {"Narrow", 1}}, "Narrow"}, "Narrow"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mirvel::look
