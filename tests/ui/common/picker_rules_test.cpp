/*
 * Runs TakePick over a table of tags and checks both its answer and the remembered text, which it
 * changes in place.
 */
#include "ui/common/picker_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "startup/app_folder.h"

namespace mirvel::picker {
namespace {

// Expected values are built from kSeparator, so the cases hold whichever character it is.
const std::string kSep(1, kSeparator);

struct Case {
  const char* name;
  std::string tag;
  bool taken;
  std::string remembered;  // after the pick, from "earlier" + kSep
};

class TakePickTest : public testing::TestWithParam<Case> {};

TEST_P(TakePickTest, RemembersOnlyAChoice) {
  const Case& c = GetParam();
  // Starting from a filled value tells a refused pick, which leaves it alone, from one that clears
  // it.
  std::string remembered = "earlier" + kSep;
  EXPECT_EQ(TakePick(c.tag, remembered), c.taken);
  EXPECT_EQ(remembered, c.remembered);
}

// The separator is added only where it is missing, so "data" with or without it gives the same
// result.
INSTANTIATE_TEST_SUITE_P(
    Tags, TakePickTest,
    testing::Values(Case{"empty", "", false, "earlier" + kSep},
                    Case{"blanks", "   ", false, "earlier" + kSep},
                    Case{"folder", "data", true, "data" + kSep},
                    Case{"root", kSep, true, kSep},
                    Case{"already_a_folder_path", "data" + kSep, true, "data" + kSep},
                    // A trailing blank belongs to the name.
                    Case{"blank_ending_name", "data ", true, "data " + kSep}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mirvel::picker
