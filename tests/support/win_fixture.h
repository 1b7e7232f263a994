// Test helpers for the Windows programs, beside the temporary trees of both
// systems.
#pragma once

#include <stdexcept>
#include <string>

#include <windows.h>

#include "compare/windows_text.h"
#include "tests/support/common_fixture.h"

namespace mirvel::test {

inline std::wstring Wide(const std::string& text) {
  std::wstring wide;
  if (native::win::Wide(text, wide)) throw std::runtime_error("not UTF-8: " + text);
  return wide;
}

inline std::string Utf8(std::wstring_view wide) {
  std::string text;
  if (native::win::Utf8(wide, text)) throw std::runtime_error("not UTF-16");
  return text;
}

// A path of the build's host as the Windows programs see it: wine shows the
// host's root as drive Z:.
inline std::string HostPath(std::string path) {
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

inline bool Exists(const std::string& path) {
  return ::GetFileAttributesW(LongPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace mirvel::test
