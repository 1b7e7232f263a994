// What mirvel-check needs of its system: its arguments, the terminal, text
// output and a private list removed on interruption. One file per system.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

namespace mirvel::console {

// The check itself, given the program's arguments as UTF-8 (the program's
// name first); returns the exit status. Each system's entry point calls it.
int CheckMain(const std::vector<std::string>& arguments);

// A path argument in this system's form: on Windows "/" becomes "\".
std::string PathArgument(std::string text);

// Whether stream is a terminal that takes the progress line, and its width.
bool IsTerminal(std::FILE* stream);
std::size_t Columns(std::FILE* stream);

// Writes UTF-8 text as the stream wants it: on a Windows console as UTF-16,
// elsewhere as UTF-8 bytes.
void Print(std::FILE* stream, const std::string& text);

// Makes the path of a private list file that no one else can plant, which
// RemoveTemporaryList, and an interruption, remove again. "" on failure.
std::string MakeTemporaryList(std::error_code& error);
void RemoveTemporaryList();

}  // namespace mirvel::console
