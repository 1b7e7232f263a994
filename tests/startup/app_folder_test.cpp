#include "startup/app_folder.h"

#include <filesystem>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

namespace mirvel {
namespace {

TEST(AddSlash, EndsWithOneSeparator) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"", "/"},           {"a", "a/"},         {"a/", "a/"},
      {"/", "/"},          {"a//", "a//"},      {"/tmp/x", "/tmp/x/"},
      {"a\\", "a\\/"},     {" a ", " a /"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << '"');
    const std::string text = c.text;
    EXPECT_EQ(AddSlash(text), c.expected);
    EXPECT_EQ(text, c.text);
  }
}

TEST(AppFolder, IsTheExecutablesFolderWithOneSeparator) {
  const std::string expected =
      std::filesystem::canonical(MIRVEL_TEST_BINARY_FOLDER).native() + "/";
  EXPECT_EQ(AppFolder(), expected);
  EXPECT_FALSE(AppFolder().ends_with("//"));
}

TEST(AppFolder, DoesNotFollowTheCurrentDirectory) {
  const std::string before = AppFolder();
  const std::filesystem::path current = std::filesystem::current_path();
  ASSERT_EQ(::chdir("/"), 0);
  EXPECT_EQ(AppFolder(), before);
  std::filesystem::current_path(current);
}

TEST(AppFolder, SetUpFoldersSetsAppPath) {
  SetUpFolders();
  EXPECT_EQ(AppPath(), AppFolder());
}

}  // namespace
}  // namespace mirvel
