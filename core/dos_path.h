// DOS path helpers: existence by directory search, and the name and
// extension of a path as DOS splits it. None of them reports an error.
#pragma once

#include <string>
#include <string_view>

#include "support/short_text.h"

namespace toval::dos_path {

// True when a directory search (mask 0x3F, path cut to 79 characters, "*"
// and "?" allowed) finds at least one entry; false on every failure.
bool FileExists(const Text& path);

// Why FileExists finds nothing for `path` (no wildcards), in words for the
// sysop: the first rule of a searched path it breaks ("no value",
// "quoted", "ends in a separator", "longer than 79 characters", "not an 8.3
// name: NAME"), else the system's words for the missing entry, behind
// "relative path: " when the path does not start at the root. Empty when
// an entry exists.
std::string SearchProblem(const Text& path);

// DIR\NAME: the one separator between, nothing added or dropped else, cut
// at 255 characters as every Text is.
Text Join(std::string_view dir, std::string_view name);

// The directory part of a path, without the separator after it: "A\B"
// for "A\B\C.LOG", "\" for "\C.LOG", "C:" for "C:X.LOG", empty for a
// bare name (the current directory).
Text DirectoryOf(const Text& path);

// The name part of the last component: at most 8 characters, before its
// first ".". Empty when the path ends in "\" or ":".
Text NameOf(const Text& path);

// The extension without its dot, at most 3 characters; "." when the
// extension part is the dot alone; empty when there is none.
Text ExtensionOf(const Text& path);

}  // namespace toval::dos_path
