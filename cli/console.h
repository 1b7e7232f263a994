// What mirvel-check needs of its system: its arguments, the terminal, text
// output and a private list removed on interruption. One file per system.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace mirvel::console {

// The check itself, given the program's arguments as UTF-8 (the program's
// name first); returns the exit status. Each system's entry point calls it.
int CheckMain(const std::vector<std::string>& arguments);

// A path argument in this system's form: on Windows "/" becomes "\".
std::string PathArgument(std::string text);
// Why argument cannot be a path on this system, said for the user; nothing
// when it can be.
std::optional<std::string> PathProblem(const std::string& argument);
// Whether argument asks for the help in this system's own way: "/?" on
// Windows; none on POSIX, where "/?" is a path.
bool AsksForHelp(const std::string& argument);
// The help's words after "до 32" for --jobs, ending its entry: on POSIX
// the limit of open files, which Windows does not set.
extern const char kJobsBound[];

// Whether stream is a terminal that takes the progress line, and its width.
bool IsTerminal(std::FILE* stream);
std::size_t Columns(std::FILE* stream);

// Writes UTF-8 text as the stream wants it: on a Windows console as UTF-16,
// elsewhere as UTF-8 bytes.
void Print(std::FILE* stream, const std::string& text);

// Folders for temporary files, the user's choice first, then the system's.
std::vector<std::string> TemporaryFolders();

// Makes the path of a private list file in folder that no one else can
// plant, which RemoveTemporaryList removes again, and before the program
// ends, an interruption too, with the list a listing was writing beside it.
// On POSIX that is a hang-up, interrupt, quit, termination or broken pipe,
// each caught only when it was not ignored at start: an ignored signal stays
// ignored; on Windows a console's Ctrl+C, Ctrl+Break or closing. "" on
// failure. One at a time.
std::string MakeTemporaryList(const std::string& folder, std::error_code& error);
void RemoveTemporaryList();

}  // namespace mirvel::console
