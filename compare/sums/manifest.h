// Checksum manifests in the form coreutils' sha256sum writes and "sha256sum
// -c" reads: one line per file, "HEX  NAME", names relative to the tree with
// "/" between them, LF line ends, UTF-8; the same bytes on every system.
#pragma once

#include <string>
#include <string_view>

#include "compare/file_compare.h"

namespace mirvel {

// A path below a tree, with this system's separator, as a manifest's name.
std::string ManifestName(std::string_view relative);

// The line for a file, LF included: the digest in lower-case hex, two
// blanks, the name. A name holding "\", LF or CR is written with each of
// them escaped ("\\", "\n", "\r") and the line begins with "\".
std::string SumLine(const Sha256Digest& digest, std::string_view name);

// Reads a line, without its line end, as "sha256sum -c" does: 64 hex digits
// in either case, a blank, a blank or "*", the name; a line that begins
// with "\" has its name unescaped. Then makes the name a path below the tree
// with this system's separator, a leading "./" taken off. False when the
// line is no such line, or its name is empty, absolute, or holds an empty,
// "." or ".." name: it names no file of a tree.
bool ParseSumLine(std::string_view line, Sha256Digest& digest, std::string& relative);

}  // namespace mirvel
