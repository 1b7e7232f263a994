// mirvel-check: the start button's run for scripts and machines without a
// display. Exit status 0 every pair matched, 1 a pair differs or is missing
// in the copy, 2 the check could not be made.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "cli/check_host.h"
#include "compare/run.h"

namespace {

constexpr int kSame = 0;
constexpr int kDifferent = 1;
constexpr int kTrouble = 2;

constexpr char kUsage[] =
    "Использование: mirvel-check [--list ФАЙЛ] [--jobs N] КОНТРОЛЬНЫЙ КОНТРОЛИРУЕМЫЙ\n"
    "Проверяет, что каждый файл контрольного каталога, с подкаталогами,\n"
    "есть в контролируемом каталоге и совпадает с ним байт в байт.\n"
    "\n"
    "  --list ФАЙЛ  файл списка: остаётся после несовпадения, удаляется после успеха;\n"
    "               без него список ведётся во временном файле и всегда удаляется\n"
    "  --jobs N     сколько файлов читать одновременно, от 1 до 1024; по умолчанию\n"
    "               один на вращающемся диске, иначе по числу ядер, до 32\n"
    "  --help       эта справка\n"
    "  --version    версия\n"
    "\n"
    "Код возврата: 0 все файлы совпали, 1 файл отличается или отсутствует в копии,\n"
    "2 сравнение не выполнено.\n";

// The private list's folder and file, for the signal handler to remove.
char g_temp_folder[4096];
char g_temp_list[4200];

void RemoveTemporaryList() {
  if (g_temp_list[0] != '\0') ::unlink(g_temp_list);
  if (g_temp_folder[0] != '\0') ::rmdir(g_temp_folder);
}

extern "C" void OnSignal(int signal_number) {
  RemoveTemporaryList();
  ::_exit(128 + signal_number);
}

// Makes a private folder for the list; returns the list's path, or "".
std::string MakeTemporaryList() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                        "/mirvel-check.XXXXXX";
  if (pattern.size() + 10 >= sizeof g_temp_folder) {
    errno = ENAMETOOLONG;
    return {};
  }
  std::strcpy(g_temp_folder, pattern.c_str());
  if (::mkdtemp(g_temp_folder) == nullptr) {
    g_temp_folder[0] = '\0';
    return {};
  }
  const std::string list = std::string(g_temp_folder) + "/TREE.DAT";
  std::strcpy(g_temp_list, list.c_str());
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal_number, OnSignal);
  return list;
}

// A worker count of 1 to 1024, or 0 when text is none.
unsigned ParseJobs(const std::string& text) {
  if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) {
    return 0;
  }
  const unsigned jobs = static_cast<unsigned>(std::stoul(text));
  return jobs <= 1024 ? jobs : 0;
}

int Usage(const char* problem) {
  std::fprintf(stderr, "mirvel-check: %s\n%s", problem, kUsage);
  return kTrouble;
}

}  // namespace

int main(int argc, char** argv) {
  std::string list_path;
  bool list_named = false;
  unsigned jobs = 0;  // automatic
  std::vector<std::string> operands;
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (options_done || arg.empty() || arg[0] != '-' || arg == "-") {
      operands.push_back(arg);
    } else if (arg == "--") {
      options_done = true;
    } else if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return kSame;
    } else if (arg == "--version") {
      std::puts("mirvel-check " MIRVEL_VERSION);
      return kSame;
    } else if (arg == "--list") {
      if (++i == argc) return Usage("после --list нужен путь файла списка");
      list_path = argv[i];
      list_named = true;
    } else if (arg.rfind("--list=", 0) == 0) {
      list_path = arg.substr(7);
      list_named = true;
    } else if (arg == "--jobs" || arg.rfind("--jobs=", 0) == 0) {
      const bool joined = arg.size() > 6;
      if (!joined && ++i == argc) return Usage("после --jobs нужно число от 1 до 1024");
      if ((jobs = ParseJobs(joined ? arg.substr(7) : argv[i])) == 0) {
        return Usage("после --jobs нужно число от 1 до 1024");
      }
    } else {
      return Usage(("неизвестный параметр " + arg).c_str());
    }
  }
  if (operands.size() != 2) return Usage("нужны два каталога");
  if (list_named && list_path.empty()) return Usage("после --list нужен путь файла списка");
  if (list_path.empty() && (list_path = MakeTemporaryList()).empty()) {
    std::fprintf(stderr, "mirvel-check: не удалось создать временный каталог: %s\n",
                 std::strerror(errno));
    return kTrouble;
  }

  mirvel::CheckHost host(operands[0], operands[1], ::isatty(STDERR_FILENO) == 1);
  const mirvel::RunResult result = mirvel::ComparisonRun(host, list_path, jobs).Execute();
  host.ClearProgress();
  RemoveTemporaryList();

  using mirvel::RunOutcome;
  const bool matched = result.outcome == RunOutcome::kSuccess;
  const bool differs =
      result.outcome == RunOutcome::kMismatch || result.outcome == RunOutcome::kMissingInCopy;
  std::FILE* out = matched || differs ? stdout : stderr;
  std::fprintf(out, "%s\n", result.last_word.c_str());
  if (std::fflush(stdout) != 0) return kTrouble;
  return matched ? kSame : differs ? kDifferent : kTrouble;
}
