/*
 * Checks main window decisions as plain values, with no window created: the step a resize calls
 * for, the answer to a request with and without a run, and the control that gets the focus back.
 * The first two are tables in which each row becomes a test named by its first field. The focus
 * check is one ordered sequence on a single object, so each expectation depends on the calls
 * before it.
 */
#include "ui/common/main_window.h"

#include <gtest/gtest.h>

#include <string>

namespace mirvel::main_window {
namespace {

// The resize rows repeat these numbers, so changing the minimum means changing them too.
constexpr Size kMinimum{453, 333};

struct ResizeCase {
  const char* name;
  State state;
  Size outer;
  // The first value is false only for minimized rows; the second is the size to go to, or nullopt
  // to leave it alone.
  ResizeStep step;
};

class ResizeForTest : public testing::TestWithParam<ResizeCase> {};

TEST_P(ResizeForTest, KeepsTheMinimumOfANormalWindowOnly) {
  const ResizeCase& c = GetParam();
  EXPECT_EQ(ResizeFor(c.state, c.outer, kMinimum), c.step);
}

// Each dimension is raised on its own: 400 by 500 becomes 453 by 500, since only the width falls
// short.
INSTANTIATE_TEST_SUITE_P(
    States, ResizeForTest,
    testing::Values(
        ResizeCase{"normal_at_minimum", State::kNormal, {453, 333}, {true, std::nullopt}},
        ResizeCase{"normal_larger", State::kNormal, {900, 700}, {true, std::nullopt}},
        ResizeCase{"normal_narrower", State::kNormal, {400, 500}, {true, Size{453, 500}}},
        ResizeCase{"normal_lower", State::kNormal, {600, 332}, {true, Size{600, 333}}},
        ResizeCase{"normal_smaller", State::kNormal, {300, 200}, {true, Size{453, 333}}},
        // The window manager may report the old size with the maximized
        // frame's narrower margins for a moment: resizing then would cancel
        // the maximize.
        ResizeCase{"maximized_reported_small", State::kMaximized, {451, 327}, {true, std::nullopt}},
        ResizeCase{"maximized", State::kMaximized, {1280, 1024}, {true, std::nullopt}},
        ResizeCase{"minimized_small", State::kMinimized, {160, 30}, {false, std::nullopt}},
        ResizeCase{"minimized", State::kMinimized, {453, 333}, {false, std::nullopt}}),
    [](const auto& info) { return std::string(info.param.name); });

struct AnswerCase {
  const char* name;
  Request request;
  Answer idle, running;
};

class AnswerToTest : public testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerToTest, ARunRefusesWhatWouldDisturbIt) {
  const AnswerCase& c = GetParam();
  EXPECT_EQ(AnswerTo(c.request, false), c.idle);
  EXPECT_EQ(AnswerTo(c.request, true), c.running);
}

// Exit ends at once even when idle, while close does so only during a run.
INSTANTIATE_TEST_SUITE_P(
    Requests, AnswerToTest,
    testing::Values(AnswerCase{"start", Request::kStart, Answer::kDo, Answer::kRefuse},
                    AnswerCase{"pick", Request::kPick, Answer::kDo, Answer::kRefuse},
                    AnswerCase{"about", Request::kAbout, Answer::kDo, Answer::kRefuse},
                    AnswerCase{"edit", Request::kEdit, Answer::kDo, Answer::kRefuse},
                    AnswerCase{"exit", Request::kExit, Answer::kEndAtOnce, Answer::kEndAtOnce},
                    AnswerCase{"close", Request::kClose, Answer::kDo, Answer::kEndAtOnce}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the addresses matter here; a null falls back to the constructor's control, not to the one
// last remembered.
TEST(FocusReturnTest, BackToTheControlThatHadItElseTheFirst) {
  int cmdInp = 1, cmdAbout = 6;
  FocusReturn<int*> focus(&cmdInp);
  EXPECT_EQ(focus.Back(), &cmdInp);  // never left
  focus.Left(&cmdAbout);
  EXPECT_EQ(focus.Back(), &cmdAbout);
  EXPECT_EQ(focus.Back(), &cmdAbout);  // again, after a second box
  focus.Left(nullptr);                 // left while no control had it
  EXPECT_EQ(focus.Back(), &cmdInp);
}

}  // namespace
}  // namespace mirvel::main_window
