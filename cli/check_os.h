// What mirvel-check needs of the operating system beyond the engine's seam:
// terminals, temporary folders and the signals that end it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

namespace mirvel::check {

bool IsTerminal(std::FILE* stream);
// The width of the terminal behind stream; 80 when it cannot be told.
std::size_t TerminalColumns(std::FILE* stream);

// Folders for temporary files, the user's choice (TMPDIR) first, then the
// system's.
std::vector<std::string> TemporaryFolders();

// Makes a folder inside parent that only its owner may enter, and sets its
// path. From then on it is removed with all it holds by RemovePrivateFolder,
// and before the program ends by a signal: hang-up, interrupt, quit,
// termination or a broken pipe, each caught only when it was not ignored at
// start, so that an ignored signal stays ignored. Only one at a time.
std::error_code MakePrivateFolder(const std::string& parent, std::string& folder);
void RemovePrivateFolder();

}  // namespace mirvel::check
