#include "cli/console.h"

#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "compare/list_file.h"
#include "compare/system/native_fs.h"

namespace mirvel::console {
namespace {

constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE};

// The list's private folder, for the signal handler: its descriptor, set
// last, and its path.
volatile std::sig_atomic_t g_folder_fd = -1;
char g_folder_path[PATH_MAX];

// Removes what the private folder holds, then the folder. Safe in a signal
// handler: system calls only, on the descriptor opened beforehand.
void Sweep() {
  const int fd = g_folder_fd;
  if (fd < 0) return;
  alignas(dirent64) char buffer[4096];
  // An entry removed while the folder is read may hide the next one from
  // that reading; read again until a reading finds nothing to remove.
  for (int pass = 0; pass < 4 && ::lseek(fd, 0, SEEK_SET) == 0; ++pass) {
    bool removed = false;
    for (ssize_t n; (n = ::getdents64(fd, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < n;) {
        const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
        at += entry->d_reclen;
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        removed |= ::unlinkat(fd, name, 0) == 0 || ::unlinkat(fd, name, AT_REMOVEDIR) == 0;
      }
    }
    if (!removed) break;
  }
  ::rmdir(g_folder_path);
}

// An ending signal: the list being written goes to its place, then the
// folder with all it holds.
void OnEnding() {
  EndListBeingWritten();
  Sweep();
}

// Holds the ending signals back while it lives: one that comes meanwhile
// waits, and then finds the private folder either whole and known or gone.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    sigset_t ending;
    sigemptyset(&ending);
    for (int number : kEndingSignals) sigaddset(&ending, number);
    ::sigprocmask(SIG_BLOCK, &ending, &before_);
  }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;
  ~EndingSignalsHeld() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }

 private:
  sigset_t before_;
};

}  // namespace

std::string PathArgument(std::string text) { return text; }

bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

std::size_t Columns(std::FILE* stream) {
  winsize size{};
  if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

std::optional<std::string> PathProblem(const std::string&) { return std::nullopt; }

bool AsksForHelp(const std::string&) { return false; }

const char kJobsBound[] =
    "; не больше, чем вмещает предел открытых\n"
    "                   файлов (ulimit -n): по четыре на каждый\n";

void Print(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

std::vector<std::string> TemporaryFolders() {
  std::vector<std::string> folders;
  if (const char* chosen = std::getenv("TMPDIR"); chosen != nullptr && *chosen != '\0') {
    folders.emplace_back(chosen);
  }
  for (const char* folder : {"/tmp", "/var/tmp", "/dev/shm"}) folders.emplace_back(folder);
  return folders;
}

// The list goes into a folder of its own, which only its owner may enter.
std::string MakeTemporaryList(const std::string& folder, std::error_code& error) {
  std::string path = folder + "/mirvel-check.XXXXXX";
  if (path.size() >= sizeof g_folder_path) {
    error = std::make_error_code(std::errc::filename_too_long);
    return {};
  }
  const EndingSignalsHeld held;
  if (::mkdtemp(path.data()) == nullptr) {
    error = {errno, std::generic_category()};
    return {};
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error = {errno, std::generic_category()};
    ::rmdir(path.c_str());
    return {};
  }
  std::memcpy(g_folder_path, path.c_str(), path.size() + 1);
  g_folder_fd = fd;
  native::OnEndingSignals(OnEnding);
  return path + "/TREE.DAT";
}

void RemoveTemporaryList() {
  const EndingSignalsHeld held;
  const int fd = g_folder_fd;
  if (fd < 0) return;
  Sweep();
  g_folder_fd = -1;
  ::close(fd);
}

}  // namespace mirvel::console

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");  // the system's reasons in the user's language
  return mirvel::console::CheckMain(std::vector<std::string>(argv, argv + argc));
}
