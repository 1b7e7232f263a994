// mirvel-check: the start button's run for scripts and machines without a
// display. Exit status 0 every pair matched, 1 a pair differs or is missing
// in the copy, 2 the check could not be made.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/check_host.h"
#include "cli/console.h"
#include "compare/run.h"

namespace {

constexpr int kSame = 0;
constexpr int kDifferent = 1;
constexpr int kTrouble = 2;

constexpr char kUsage[] =
    "Использование: mirvel-check [--list ФАЙЛ] КОНТРОЛЬНЫЙ КОНТРОЛИРУЕМЫЙ\n"
    "Проверяет, что каждый файл контрольного каталога, с подкаталогами,\n"
    "есть в контролируемом каталоге и совпадает с ним байт в байт.\n"
    "\n"
    "  --list ФАЙЛ  файл списка: остаётся после несовпадения, удаляется после успеха;\n"
    "               без него список ведётся во временном файле и всегда удаляется\n"
    "  --help       эта справка\n"
    "  --version    версия\n"
    "\n"
    "Код возврата: 0 все файлы совпали, 1 файл отличается или отсутствует в копии,\n"
    "2 сравнение не выполнено.\n";

int Usage(const std::string& problem) {
  mirvel::console::Print(stderr, "mirvel-check: " + problem + "\n" + kUsage);
  return kTrouble;
}

}  // namespace

int mirvel::console::CheckMain(const std::vector<std::string>& argv) {
  const int argc = static_cast<int>(argv.size());
  std::string list_path;
  bool list_named = false;
  std::vector<std::string> operands;
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (options_done || arg.empty() || arg[0] != '-' || arg == "-") {
      operands.push_back(arg);
    } else if (arg == "--") {
      options_done = true;
    } else if (arg == "--help") {
      Print(stdout, kUsage);
      return kSame;
    } else if (arg == "--version") {
      std::puts("mirvel-check " MIRVEL_VERSION);
      return kSame;
    } else if (arg == "--list") {
      if (++i == argc) return Usage("после --list нужен путь файла списка");
      list_path = PathArgument(argv[i]);
      list_named = true;
    } else if (arg.rfind("--list=", 0) == 0) {
      list_path = PathArgument(arg.substr(7));
      list_named = true;
    } else {
      return Usage("неизвестный параметр " + arg);
    }
  }
  if (operands.size() != 2) return Usage("нужны два каталога");
  if (list_named && list_path.empty()) return Usage("после --list нужен путь файла списка");
  std::error_code error;
  if (list_path.empty() && (list_path = MakeTemporaryList(error)).empty()) {
    Print(stderr, "mirvel-check: не удалось создать временный каталог: " + error.message() + "\n");
    return kTrouble;
  }

  mirvel::CheckHost host(PathArgument(operands[0]), PathArgument(operands[1]),
                         IsTerminal(stderr));
  const mirvel::RunResult result = mirvel::ComparisonRun(host, list_path).Execute();
  host.ClearProgress();
  RemoveTemporaryList();

  using mirvel::RunOutcome;
  const bool matched = result.outcome == RunOutcome::kSuccess;
  const bool differs =
      result.outcome == RunOutcome::kMismatch || result.outcome == RunOutcome::kMissingInCopy;
  std::FILE* out = matched || differs ? stdout : stderr;
  Print(out, result.last_word + "\n");
  if (std::fflush(stdout) != 0) return kTrouble;
  return matched ? kSame : differs ? kDifferent : kTrouble;
}
