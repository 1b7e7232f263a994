#include "cli/console.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <sys/ioctl.h>
#include <unistd.h>

namespace mirvel::console {
namespace {

// The private list's folder and file, for the signal handler to remove.
char g_temp_folder[4096];
char g_temp_list[4200];

extern "C" void OnSignal(int signal_number) {
  RemoveTemporaryList();
  ::_exit(128 + signal_number);
}

}  // namespace

std::string PathArgument(std::string text) { return text; }

bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

std::size_t Columns(std::FILE* stream) {
  winsize size{};
  if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

void Print(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

std::string MakeTemporaryList(std::error_code& error) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                        "/mirvel-check.XXXXXX";
  if (pattern.size() + 10 >= sizeof g_temp_folder) {
    error = std::make_error_code(std::errc::filename_too_long);
    return {};
  }
  std::strcpy(g_temp_folder, pattern.c_str());
  if (::mkdtemp(g_temp_folder) == nullptr) {
    error = {errno, std::generic_category()};
    g_temp_folder[0] = '\0';
    return {};
  }
  const std::string list = std::string(g_temp_folder) + "/TREE.DAT";
  std::strcpy(g_temp_list, list.c_str());
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal_number, OnSignal);
  return list;
}

void RemoveTemporaryList() {
  if (g_temp_list[0] != '\0') ::unlink(g_temp_list);
  if (g_temp_folder[0] != '\0') ::rmdir(g_temp_folder);
}

}  // namespace mirvel::console

int main(int argc, char** argv) {
  return mirvel::console::CheckMain(std::vector<std::string>(argv, argv + argc));
}
