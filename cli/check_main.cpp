// mirvel-check: the start button's run for scripts and machines without a
// display. Exit status 0 every pair matched, 1 a pair differs or is missing
// in the copy, 2 the check could not be made.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "cli/check_host.h"
#include "cli/console.h"
#include "compare/exclusions.h"
#include "compare/list_file.h"
#include "compare/named_pairs.h"
#include "compare/run.h"
#include "compare/sums/sha256.h"
#include "compare/system/native_fs.h"

namespace {

namespace console = mirvel::console;

using mirvel::kSame;
using mirvel::kTrouble;

// The help is printed in three pieces: this text, kJobsBound, then kUsageEnd. This one stops in
// the middle of the --jobs entry without a line feed, so the middle piece has to finish that line.
constexpr char kUsage[] =
    "Использование: mirvel-check [ПАРАМЕТР]... КОНТРОЛЬНЫЙ КОНТРОЛИРУЕМЫЙ\n"
    "  или:         mirvel-check [ПАРАМЕТР]... --write-sums ФАЙЛ КОНТРОЛЬНЫЙ\n"
    "  или:         mirvel-check [ПАРАМЕТР]... --check-sums ФАЙЛ КОНТРОЛИРУЕМЫЙ\n"
    "Проверяет, что каждый файл контрольного каталога, с подкаталогами,\n"
    "есть в контролируемом каталоге и совпадает с ним байт в байт. Каталоги\n"
    "берутся в точности как даны, с пробелами по краям; пустой аргумент или\n"
    "аргумент из одних пробелов значит, что каталог не указан.\n"
    "\n"
    "      --all        сообщить о каждом отличии, а не только о первом: по записи\n"
    "                   на файл, в порядке списка, на стандартный вывод:\n"
    "                     differs<TAB>ПУТЬ                 файл отличается\n"
    "                     missing<TAB>ПУТЬ                 файла нет в копии\n"
    "                     unreadable<TAB>ПУТЬ<TAB>ПРИЧИНА  файл не читается\n"
    "                   (путь missing с разделителем на конце: подкаталог за\n"
    "                   ссылкой, которого нет в копии)\n"
    "  -v, --verbose    в записях differs и missing третье поле: чем файл отличается\n"
    "                   («короче: 50 Б из 3 072 Б», «длиннее: …», «с байта 5 001»,\n"
    "                   «в копии подкаталог, а не файл») или чего нет\n"
    "      --files-from ФАЙЛ  сравнить только файлы, названные в ФАЙЛЕ, в порядке\n"
    "                   списка, не строя дерева: по пути от контрольного каталога\n"
    "                   в строке, или записи --all (и сохранённый «Различия.txt»);\n"
    "                   записи extra пропускаются, с -z записи кончаются нулевым\n"
    "                   байтом, с -v читаются записи -v; путь абсолютный, с «..»\n"
    "                   или выходящий по ссылке из каталога не сравнивается (код 2)\n"
    "  -z, --null       записи --all заканчиваются нулевым байтом, а не переводом\n"
    "                   строки: так читается любое имя; без -z поток ошибок\n"
    "                   говорит, сколько имён с переводом строки или возвратом\n"
    "                   каретки: их записи обратно не прочитать\n"
    "  -q, --quiet      ничего не выводить на стандартный вывод: ответ в коде выхода\n"
    "                   (ни строки хода, ни итога без --stats)\n"
    "      --stats      итог (сколько совпало и найдено каждого рода, байты, время)\n"
    "                   на стандартный поток ошибок, даже когда это не терминал\n"
    "      --list ФАЙЛ  файл списка: остаётся после отличия, удаляется после успеха;\n"
    "                   имя, которое его строка не хранит (перевод строки, буква\n"
    "                   вне кодовой страницы), проверяется, но в файл не пишется,\n"
    "                   и сколько таких, говорится в поток ошибок; без --list\n"
    "                   список ведётся во временном каталоге, хранит любое имя\n"
    "                   и всегда удаляется\n"
    "  -j, --jobs N     сколько файлов читать одновременно, от 1 до 256; по\n"
    "                   умолчанию один на вращающемся диске, 64 на сетевой\n"
    "                   файловой системе (NFS, SMB, FUSE, 9p), иначе по числу\n"
    "                   ядер, от 16 до 32";

constexpr char kUsageEnd[] =
    "      --exclude ШАБЛОН  не сравнивать файлы и подкаталоги, подходящие под\n"
    "                   шаблон (можно несколько раз): шаблон без «/» подходит к имени\n"
    "                   на любой глубине, «/» в начале привязывает его к корню,\n"
    "                   «/» в конце оставляет только подкаталоги; «*», «?» и «[...]»\n"
    "                   не переходят через «/», «**» переходит; шаблон с «[» без\n"
    "                   «]» не принимается (код возврата 2). Если что-то исключено,\n"
    "                   поток ошибок говорит «Исключено по шаблонам: N»\n"
    "      --exclude-from ФАЙЛ  шаблоны из файла, по одному в строке; пустые строки\n"
    "                   и строки с «#» в начале пропускаются\n"
    "      --extras     сообщить и о том, что есть только в контролируемом каталоге:\n"
    "                     extra<TAB>ПУТЬ                   файл или подкаталог\n"
    "      --write-sums ФАЙЛ  записать контрольные суммы SHA-256 файлов каталога\n"
    "                   в ФАЙЛ, в виде, который читает «sha256sum -c»; когда\n"
    "                   записывать нечего, ФАЙЛ не пишется (код возврата 2)\n"
    "      --check-sums ФАЙЛ  проверить каталог по контрольным суммам из ФАЙЛА;\n"
    "                   пустой ФАЙЛ не принимается (код возврата 2); с --files-from\n"
    "                   только названные в нём строки\n"
    "  -h, --help       эта справка\n"
    "      --version    версия\n"
    "\n"
    "Параметры заканчиваются на «--». На терминале поток ошибок показывает ход\n"
    "сравнения и итог; управляющие символы в именах там показаны как \\033.\n"
    "\n"
    "Проверка после починки: найти все отличия, исправить, проверить только их;\n"
    "-z на обоих шагах: запись с переводом строки или возвратом каретки в имени\n"
    "без него читается как другие имена:\n"
    "  mirvel-check --all -z КОНТРОЛЬНЫЙ КОПИЯ > отличия.txt\n"
    "  mirvel-check --all --files-from отличия.txt -z КОНТРОЛЬНЫЙ КОПИЯ\n"
    "\n"
    "Код возврата: 0 все файлы совпали, 1 файл отличается или отсутствует в копии\n"
    "(с --extras: или в копии есть лишнее), 2 сравнение не выполнено (с --all:\n"
    "хотя бы один файл не прочитан).\n";

// A new option needs a value here, a row in kOptions and a case in Take, whose switch has no
// default.
enum class Option {
  kAll,
  kVerbose,
  kFilesFrom,
  kNull,
  kQuiet,
  kStats,
  kList,
  kJobs,
  kExclude,
  kExcludeFrom,
  kExtras,
  kWriteSums,
  kCheckSums,
  kHelp,
  kVersion,
};

struct OptionEntry {
  char short_name;  // '\0' when it has none
  std::string_view long_name;
  // Decides how Parse reads on: true makes it take a value from the same argument or the next one,
  // false makes "--name=value" an error.
  bool takes_value;
  Option option;
};

// The one table for both spellings: Parse looks up long names and the letters of clusters here, so
// a row is all it takes to make an option recognised.
constexpr OptionEntry kOptions[] = {
    {'\0', "all", false, Option::kAll},
    {'v', "verbose", false, Option::kVerbose},
    {'\0', "files-from", true, Option::kFilesFrom},
    {'z', "null", false, Option::kNull},
    {'q', "quiet", false, Option::kQuiet},
    {'\0', "stats", false, Option::kStats},
    {'\0', "list", true, Option::kList},
    {'j', "jobs", true, Option::kJobs},
    {'\0', "exclude", true, Option::kExclude},
    {'\0', "exclude-from", true, Option::kExcludeFrom},
    {'\0', "extras", false, Option::kExtras},
    {'\0', "write-sums", true, Option::kWriteSums},
    {'\0', "check-sums", true, Option::kCheckSums},
    {'h', "help", false, Option::kHelp},
    {'\0', "version", false, Option::kVersion},
};

// What Parse and Take gather before anything is run. Empty strings and zero stand for "not given",
// which is why Take refuses an empty value where an option needs a path.
struct Settings {
  bool all = false;
  bool verbose = false;
  bool null = false;
  bool quiet = false;
  bool stats = false;
  bool help = false;
  bool version = false;
  std::string list_path;  // "" without --list
  unsigned jobs = 0;      // 0: automatic
  bool extras = false;
  std::vector<std::string> excludes;       // patterns
  std::vector<std::string> exclude_files;  // files of patterns
  // Set together with manifest. It also decides how many operands CheckMain wants: two with kNone,
  // one otherwise.
  mirvel::RunOptions::Sums sums = mirvel::RunOptions::Sums::kNone;
  std::string manifest;
  std::string files_from;  // "" without --files-from
  // Kept as typed; OperandsProblem examines them first, and Operand converts them once the run is
  // being set up.
  std::vector<std::string> operands;
};

// What is wrong with an option or an operand, said for the user.
using Problem = std::optional<std::string>;

// Takes one option with its value; returns what is wrong with it, if
// anything.
Problem Take(const OptionEntry& entry, const std::string& value, Settings& settings) {
  // Options whose value is a file path get the path check before PathArgument converts them. A
  // pattern of --exclude is no path and is left out of it.
  const bool path = entry.option == Option::kList || entry.option == Option::kExcludeFrom ||
                    entry.option == Option::kWriteSums || entry.option == Option::kCheckSums ||
                    entry.option == Option::kFilesFrom;
  if (Problem problem = path ? console::PathProblem(value) : std::nullopt) return problem;
  switch (entry.option) {
    case Option::kAll: settings.all = true; break;
    case Option::kVerbose: settings.verbose = true; break;
    case Option::kFilesFrom:
      // Reached by "--files-from=" or an empty next argument. Stored as it is, the empty path
      // would read as the option not being given.
      if (value.empty()) return "после «--files-from» нужен путь файла";
      settings.files_from = console::PathArgument(value);
      break;
    case Option::kNull: settings.null = true; break;
    case Option::kQuiet: settings.quiet = true; break;
    case Option::kStats: settings.stats = true; break;
    case Option::kHelp: settings.help = true; break;
    case Option::kVersion: settings.version = true; break;
    case Option::kJobs:
      // The order matters: the tests for length and digits come first, so std::stoul gets one to
      // four digits and can neither throw nor overflow. "0256" passes as 256; "300" and "-1" are
      // refused. Zero is refused too, since in Settings it means automatic.
      if (value.empty() || value.size() > 4 || value.find_first_not_of("0123456789") != value.npos ||
          (settings.jobs = static_cast<unsigned>(std::stoul(value))) == 0 || settings.jobs > 256) {
        return "после «--jobs» нужно число от 1 до 256";
      }
      break;
    case Option::kList:
      if (value.empty()) return "после «--list» нужен путь файла списка";
      // Given twice, the later path replaces the earlier one; --files-from does the same, while
      // the exclusion options add up.
      settings.list_path = console::PathArgument(value);
      break;
    case Option::kExclude:
      if (value.empty()) return "после «--exclude» нужен шаблон";
      settings.excludes.push_back(value);
      break;
    case Option::kExcludeFrom:
      if (value.empty()) return "после «--exclude-from» нужен путь файла шаблонов";
      settings.exclude_files.push_back(console::PathArgument(value));
      break;
    case Option::kExtras: settings.extras = true; break;
    case Option::kWriteSums:
    case Option::kCheckSums: {
      const bool write = entry.option == Option::kWriteSums;
      const std::string shown = write ? "«--write-sums»" : "«--check-sums»";
      if (value.empty()) return "после " + shown + " нужен путь файла контрольных сумм";
      // Either option fills the same two fields, so a second one is refused even when it repeats
      // the first.
      if (settings.sums != mirvel::RunOptions::Sums::kNone) {
        return "«--write-sums» и «--check-sums» даются по одному разу и не вместе";
      }
      settings.sums = write ? mirvel::RunOptions::Sums::kWrite : mirvel::RunOptions::Sums::kCheck;
      settings.manifest = console::PathArgument(value);
      break;
    }
  }
  return std::nullopt;
}

// Reads the arguments in GNU fashion: "--name", "--name=value" or "--name
// value", clustered short options ("-qz"), "--" before operands that begin
// with "-". Stops at --help or --version. Returns what is wrong, if anything.
Problem Parse(const std::vector<std::string>& argv, Settings& settings) {
  const std::size_t argc = argv.size();
  bool options_done = false;
  // Index 0 is the program's name. Problems are reported in argument order, and help or version
  // ends the loop: "--help --bogus" shows the help, "--bogus --help" reports the unknown option.
  for (std::size_t i = 1; i < argc && !settings.help && !settings.version; ++i) {
    const std::string_view arg = argv[i];
    // Asked before the argument is taken for an operand, but not after "--", where the same text
    // can name a directory.
    if (!options_done && console::AsksForHelp(std::string(arg))) {
      settings.help = true;
    } else if (options_done || arg.size() < 2 || arg[0] != '-') {
      // A lone "-" and an empty argument land here as well. The empty one still counts as an
      // operand, so the directory count is right and the run sees a directory not given.
      settings.operands.emplace_back(arg);
    } else if (arg == "--") {
      options_done = true;
    } else if (arg.starts_with("--")) {
      // The first "=" divides name from value, so a value may hold more of them: "--list=a=b" has
      // it at 6, which gives the 4 characters "list" and the value "a=b".
      const std::size_t equals = arg.find('=');
      const std::string_view name = arg.substr(2, equals == arg.npos ? arg.npos : equals - 2);
      const auto entry = std::find_if(std::begin(kOptions), std::end(kOptions),
                                     [name](const OptionEntry& o) { return o.long_name == name; });
      const std::string shown = "«--" + std::string(name) + "»";
      if (entry == std::end(kOptions)) return "неизвестный параметр " + shown;
      std::string value;
      if (equals != arg.npos) {
        if (!entry->takes_value) return "параметр " + shown + " не принимает значения";
        value = arg.substr(equals + 1);
      } else if (entry->takes_value) {
        // The next argument is taken whatever it looks like: "--list --all" names a list file
        // called "--all".
        if (++i == argc) return "после " + shown + " нужно значение";
        value = argv[i];
      }
      if (Problem problem = Take(*entry, value, settings)) return problem;
    } else {
      // Each letter is an option until one takes a value. "-qzj8" sets quiet and null, then gives
      // "8" to jobs; "-qzj 8" does the same with the next argument.
      for (std::size_t at = 1; at < arg.size(); ++at) {
        const auto entry =
            std::find_if(std::begin(kOptions), std::end(kOptions),
                         [c = arg[at]](const OptionEntry& o) { return o.short_name == c; });
        if (entry == std::end(kOptions)) {  // named alone, or with its cluster when not ASCII
          // Past ASCII, arg[at] is one byte of a longer character, and quoting it alone would put
          // a broken character in the message.
          const bool ascii = static_cast<unsigned char>(arg[at]) < 0x80;
          const std::string shown = ascii ? std::string{'-', arg[at]} : std::string(arg);
          return "неизвестный параметр «" + shown + "»";
        }
        std::string value;
        if (entry->takes_value) {  // the rest of the cluster, or the next argument
          if (at + 1 < arg.size()) {
            // No "=" is skipped here, unlike with long names: "-j=8" passes on "=8", which the
            // digit test in Take refuses.
            value = arg.substr(at + 1);
          } else if (++i == argc) {
            return "после «-" + std::string(1, entry->short_name) + "» нужно значение";
          } else {
            value = argv[i];
          }
          // The value used up the rest of the cluster, so its characters must not be read as
          // options.
          at = arg.size();
        }
        if (Problem problem = Take(*entry, value, settings)) return problem;
      }
    }
  }
  return std::nullopt;
}

// Writes a message of the program's own on standard error.
void Say(const std::string& text) {
  // Escapes control bytes only when standard error is a terminal. Line feeds stay, because the
  // text is not passed as a name.
  const std::string shown = mirvel::Shown(text, console::IsTerminal(stderr));
  console::Print(stderr, "mirvel-check: " + shown + "\n");
}

// Returns the exit status, so that CheckMain can report a wrong command line and leave in one
// statement.
int Usage(const std::string& problem) {
  Say(problem);
  console::Print(stderr, "Попробуйте «mirvel-check --help».\n");
  return kTrouble;
}

// A directory operand as the run takes it: exactly as given, in this
// system's form; one of nothing but blanks is a directory not given.
std::string Operand(const std::string& argument) {
  // DirectoryText serves only the test for blanks; the path is made from the untouched argument,
  // so " a " keeps its spaces.
  return mirvel::DirectoryText(argument).empty() ? std::string{} : console::PathArgument(argument);
}

// What keeps an operand from being a path on this system, if anything.
Problem OperandsProblem(const std::vector<std::string>& operands) {
  for (const std::string& operand : operands) {
    if (Problem problem = console::PathProblem(operand)) return problem;
  }
  return std::nullopt;
}

// Reads the whole file at path, named what in a failure, into text; what
// could not be read, if anything.
Problem ReadWhole(const std::string& path, const std::string& what, std::string& text) {
  const std::string unread = "не удалось прочитать " + what + " " + path + ": ";
  // A folder opens as a stream that reads as empty: said as what it is.
  std::error_code ignored;
  // An error of this query is dropped on purpose: a path that is missing or out of reach goes on
  // to the open below, which supplies the reason.
  if (std::filesystem::is_directory(mirvel::native::SystemPath(path), ignored)) {
    return unread + mirvel::native::Reason(std::make_error_code(std::errc::is_a_directory));
  }
  std::ifstream file(mirvel::native::SystemPath(path), std::ios::binary);
  std::ostringstream read;
  if (file) read << file.rdbuf();
  // The tests look at file and not at read. Inserting an empty buffer sets the fail bit on read,
  // so an empty file comes back as empty text and not as a failure.
  if (!file || file.bad()) {
    return unread + mirvel::native::Reason({errno, std::generic_category()});
  }
  // Called on an rvalue, str() can hand over its buffer instead of copying the whole text.
  text = std::move(read).str();
  return std::nullopt;
}

// Adds a pattern; what is wrong with it, if anything, after where, which
// tells the file and line it came from.
Problem AddPattern(const std::string& pattern, const std::string& where,
                   mirvel::Exclusions& exclusions) {
  // The pattern is added by the call itself; the cases only turn its fault into words.
  switch (exclusions.Add(pattern)) {
    case mirvel::PatternFault::kNone: return std::nullopt;
    case mirvel::PatternFault::kOpenSet:
      return where + "в шаблоне «" + pattern + "» у «[» нет закрывающей «]»";
    case mirvel::PatternFault::kTrailingEscape:
      return where + "шаблон «" + pattern + "» кончается одиночной «\\»";
  }
  return std::nullopt;
}

// Reads the patterns of --exclude and --exclude-from; what could not be
// read or is no pattern, if anything.
Problem ReadExclusions(const Settings& settings, mirvel::Exclusions& exclusions) {
  // Patterns from the command line go in first and have no place to name in a message. Those from
  // files follow, whatever the order of the options was.
  for (const std::string& pattern : settings.excludes) {
    if (Problem problem = AddPattern(pattern, {}, exclusions)) return problem;
  }
  for (const std::string& path : settings.exclude_files) {
    std::string text;
    if (Problem problem = ReadWhole(path, "файл шаблонов", text)) return problem;
    std::string_view patterns = text;
    // Left in, the three bytes would become part of the first pattern, which would then match no
    // ordinary name.
    if (patterns.starts_with("\xEF\xBB\xBF")) patterns.remove_prefix(3);  // a BOM
    for (const mirvel::PatternLine& line : mirvel::PatternLines(patterns)) {
      // Gives messages the form "path:3: ", with the line's number in the pattern file.
      const std::string where = path + ":" + std::to_string(line.number) + ": ";
      if (Problem problem = AddPattern(line.pattern, where, exclusions)) return problem;
    }
  }
  return std::nullopt;
}

// Makes the private list in the first of folders that lies outside both
// trees, and drops the folders up to it from folders; returns its path, or
// "" after saying why.
std::string MakePrivateList(const mirvel::RunFolders& trees, std::vector<std::string>& folders) {
  const auto folder = mirvel::FirstFolderOutside(folders, trees.control, trees.controlled);
  if (folder == folders.end()) {
    Say("все временные каталоги лежат внутри сравниваемых; укажите файл списка параметром --list");
    return {};
  }
  // Copied out before the erase, which invalidates the iterator.
  const std::string chosen = *folder;
  // Folders passed over for lying inside a tree go along with the chosen one. If A is inside and B
  // and C are not, B is used and only C remains for another try.
  folders.erase(folders.begin(), std::next(folder));
  std::error_code error;
  std::string list = console::MakeTemporaryList(chosen, error);
  // The empty path is returned after the reason has been said, so the caller adds no message of
  // its own.
  if (list.empty()) {
    Say("не удалось создать временный каталог в " + chosen + ": " + mirvel::native::Reason(error));
  }
  return list;
}

// How the check's host reports, for these settings and exclusions.
mirvel::Reporting ReportingFor(const Settings& settings, const mirvel::Exclusions& exclusions) {
  mirvel::Reporting reporting;
  reporting.all = settings.all;
  // The same setting picks the separator that --files-from is read with, so records written with
  // -z are read back with -z.
  reporting.record_end = settings.null ? '\0' : '\n';
  reporting.quiet = settings.quiet;
  reporting.out_terminal = console::IsTerminal(stdout);
  reporting.err_terminal = console::IsTerminal(stderr);
  // Needs both a terminal to redraw on and no --quiet.
  reporting.progress = reporting.err_terminal && !settings.quiet;
  // --stats brings the summary out even when quiet or redirected; without it the summary comes
  // along with the progress line.
  reporting.summary = settings.stats || reporting.progress;
  // True once there is a pattern, even one that matches nothing, so the summary can say that 0
  // entries were left out.
  reporting.excluding = !exclusions.Empty();
  reporting.verbose = settings.verbose;
  reporting.extras = settings.extras;
  return reporting;
}

// Runs the check; the private list, when there is one, is gone on return.
int Check(const Settings& settings) {
  mirvel::RunOptions options;
  // The options hold pointers to this object and to named below. Both are declared outside the
  // loop so that they outlive each try.
  mirvel::Exclusions exclusions;
  // Everything the user supplied is read before a temporary folder exists, so these early returns
  // leave nothing to remove.
  if (Problem problem = ReadExclusions(settings, exclusions)) {
    Say(*problem);
    return kTrouble;
  }
  const mirvel::Reporting reporting = ReportingFor(settings, exclusions);
  std::vector<mirvel::NamedPath> named;
  if (!settings.files_from.empty()) {
    std::string text;
    if (Problem problem = ReadWhole(settings.files_from, "файл списка путей", text)) {
      Say(*problem);
      return kTrouble;
    }
    // With --verbose the records are read in their verbose form, so the flag has to match the run
    // that wrote them.
    named = mirvel::ReadNamedPaths(text, settings.null, settings.verbose);
    options.named = &named;
    options.named_from = settings.files_from;
  }
  options.exclusions = &exclusions;
  options.extras = settings.extras;
  options.sums = settings.sums;
  options.manifest = settings.manifest;
  if (settings.sums != mirvel::RunOptions::Sums::kNone) {
    try {
      // A trial whose result is dropped: if the digest cannot be made, that is said here, before
      // any list is created, and not in the middle of a run.
      mirvel::MakeSha256();
    } catch (const std::exception& failure) {
      Say(std::string("SHA-256 недоступен: ") + failure.what());
      return kTrouble;
    }
    options.digests = mirvel::MakeSha256;
  }
  // With a manifest one directory: the tree it is written of, or checked.
  const auto operand = [&](std::size_t index) { return Operand(settings.operands[index]); };
  mirvel::RunFolders trees;
  // The side the manifest stands in for is left empty: the checked copy when sums are written, the
  // control tree when they are checked.
  switch (settings.sums) {
    case mirvel::RunOptions::Sums::kNone: trees = {operand(0), operand(1)}; break;
    case mirvel::RunOptions::Sums::kWrite: trees.control = operand(0); break;
    case mirvel::RunOptions::Sums::kCheck: trees.controlled = operand(0); break;
  }
  const bool private_list = settings.list_path.empty();
  // The private list is read by this run alone: its form holds any name.
  if (private_list) options.list_form = mirvel::ListForm::kPrivate;
  // An interruption leaves the named list as far as it is written, and no
  // fresh file beside it; the private one goes with its folder.
  if (!private_list) mirvel::native::OnEndingSignals(mirvel::EndListBeingWritten);
  // MakePrivateList takes at least one folder off this list on each success, which is what bounds
  // the loop below.
  std::vector<std::string> folders = console::TemporaryFolders();
  // Stays so unless a run finishes and is reported, which makes a thrown exception end in status
  // 2.
  int status = kTrouble;
  // A tree that links to a private folder meets the list there: the next
  // folder is tried. A list the user named is never moved.
  for (bool again = true; again;) {
    again = false;
    const std::string list_path =
        private_list ? MakePrivateList(trees, folders) : settings.list_path;
    // Take has refused an empty --list, so an empty path here means that MakePrivateList failed
    // and has already said why.
    if (list_path.empty()) return kTrouble;
    try {
      // Made anew for each try, so counts, progress and the clock behind the summary's time start
      // from zero.
      mirvel::CheckHost host(reporting);
      const mirvel::RunResult result =
          mirvel::ComparisonRun(host, trees, list_path, settings.jobs, options).Execute();
      // Tries again only if the list was ours, the run met it inside a tree and a folder outside
      // both trees is left. With none left, this result is the one reported.
      again = private_list && result.list_met_in_tree &&
              mirvel::FirstFolderOutside(folders, trees.control, trees.controlled) != folders.end();
      if (!again) {
        host.Report(result);
        status = mirvel::ExitStatus(result.outcome);
      }
    } catch (const std::exception& failure) {
      // again was cleared at the top of the pass and is still false when Execute throws, so a
      // failure is said once and the loop ends.
      Say(failure.what());
    }
    // Runs after a report, a retry and a caught exception alike, so one try's folder is gone
    // before the next is made.
    console::RemoveTemporaryList();
  }
  return status;
}

}  // namespace

// The arguments include the program's name at index 0. Help and version are answered before the
// operands are looked at; after them the first rule that is broken decides the message, and Check
// runs only on a combination that passed them all.
int mirvel::console::CheckMain(const std::vector<std::string>& arguments) {
  Settings settings;
  if (const Problem problem = Parse(arguments, settings)) return Usage(*problem);
  int status = kSame;
  if (settings.help) {
    // kJobsBound goes between the two halves because it completes the sentence on which kUsage
    // stops.
    Print(stdout, std::string(kUsage) + kJobsBound + kUsageEnd);
  } else if (settings.version) {
    Print(stdout, "mirvel-check " MIRVEL_VERSION "\n");
  } else if (const Problem problem = OperandsProblem(settings.operands)) {
    return Usage(*problem);
  } else if (settings.sums == mirvel::RunOptions::Sums::kNone && settings.operands.size() != 2) {
    return Usage("нужны два каталога");
  } else if (settings.sums != mirvel::RunOptions::Sums::kNone && settings.operands.size() != 1) {
    return Usage(settings.sums == mirvel::RunOptions::Sums::kWrite
                     ? "с «--write-sums» нужен один каталог: контрольный"
                     : "с «--check-sums» нужен один каталог: контролируемый");
  } else if (settings.sums == mirvel::RunOptions::Sums::kWrite && settings.extras) {
    // Writing sums reads one tree, so there is no copy in which something could be extra.
    return Usage("«--extras» не даётся с «--write-sums»");
  } else if (!settings.files_from.empty() &&
             (settings.extras || !settings.list_path.empty() ||
              settings.sums == mirvel::RunOptions::Sums::kWrite)) {
    // Names one conflict even if there are several: --extras first, then --list. With neither
    // given, only --write-sums can have led here. --check-sums is not refused, as it may be
    // narrowed to the named lines.
    return Usage(std::string("«--files-from» не даётся с ") +
                 (settings.extras                ? "«--extras»"
                  : settings.list_path.empty()   ? "«--write-sums»"
                                                 : "«--list»"));
  } else {
    try {
      status = Check(settings);
    } catch (const std::exception& failure) {  // out of memory outside a run, say
      // Check removes its list at the end of each pass, but an exception from outside its inner
      // try skips that step.
      console::RemoveTemporaryList();
      Say(failure.what());
      return kTrouble;
    }
  }
  // Output is buffered, so a full disk may show only at this flush, while ferror remembers a write
  // that failed earlier. Either one replaces the result with 2: a script must not take a cut-off
  // list of findings for a complete one. The help and version texts pass through here too.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    Say("не удалось записать стандартный вывод: " +
        mirvel::native::Reason({errno, std::generic_category()}));
    return kTrouble;
  }
  return status;
}
