// The findings tests' tree: a control tree R and its copy C with three
// findings around equal files. Listed in order: s/f, 0, a (differs),
// b (missing in C), c, d (differs), e.
#pragma once

#include <string>

namespace mirvel::test {

// write(relative, content) makes one file under the test's folder.
template <typename Write>
void WriteFindingsTree(Write write) {
  for (const char* equal : {"0", "c", "e", "s/f"}) {
    write(std::string("R/") + equal, "same");
    write(std::string("C/") + equal, "same");
  }
  write("R/a", "one");
  write("C/a", "two");
  write("R/b", "only here");
  write("R/d", "four");
  write("C/d", "five");
}

}  // namespace mirvel::test
