// The pairs a caller names for a run of those alone: read from a list of
// paths or of findings, checked, and put in the listing's order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "compare/run.h"

namespace mirvel {

// The paths a list names, one an entry: a line (CR LF or LF ended, a BOM
// first allowed), or with nul_ended an entry ended by a NUL. An entry that
// begins with "differs", "missing", "unreadable" or "extra" and a tab is a
// record as FindingRecord writes it: its kind is taken off, and so is its
// last field for "unreadable" and, when verbose, for "differs" and
// "missing"; "extra" records name no pair and are passed over. Any other
// entry is a path. Empty entries are passed over. Each path has this
// system's separator ("/" and "\" both are on Windows), empty and "."
// names taken out; it keeps its line, counted from 1.
std::vector<NamedPath> ReadNamedPaths(std::string_view text, bool nul_ended, bool verbose);

// Whether relative path a comes before b in a listing: depth first, a
// folder's subfolder trees before its own files, names as NameBefore orders
// them.
bool ListedBefore(std::string_view a, std::string_view b);

// Why relative may not name a file of the tree at root: it is absolute,
// holds a ".." name or a NUL, or leads out of the tree through a link (resolved as
// far as it exists). nullptr when it may.
const char* Refusal(const std::string& root, const std::string& relative);

}  // namespace mirvel
