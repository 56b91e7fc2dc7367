// The parts of the directory search and the kept listings that the POSIX
// path lookup shares. Used only by the POSIX implementation files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dir_search.h"

namespace toval::platform::posix {

// A search path taken apart as FindFirst takes it: cut to 79 characters
// and at a NUL, the directory in its native form (empty or ending in "/"),
// and the name pattern. False when the pattern is empty.
struct SearchPath {
  std::string native_directory;
  std::string pattern;
};
bool SplitSearchPath(std::string_view path, SearchPath& parts);

// True and `entry` when `name` in `native_directory` exists, the system can
// tell what it is, and `mask` admits it: the size and attributes a search
// gives for it.
bool NativeEntry(const std::string& native_directory, const std::string& name,
                 std::uint8_t mask, DirEntry& entry);

// Puts the entries of the search in byte order of their names.
void SortByName(DirSearch& search);

// When `directory` (native, empty or ending in "/") has a kept listing:
// true, and in `match` the first existing listed entry in byte order equal
// to `name` without regard to case, failing that, for a name without
// wildcards, the first existing listed DOS name that `name` taken as a
// pattern matches; empty when there is none. False when there is no kept
// listing of `directory`.
bool ListedIgnoringCase(const std::string& directory, std::string_view name,
                        std::string& match);

// Adds `name` to the kept listing of `directory`, if it has one: the
// program is about to create it there.
void NoteNewName(const std::string& directory, std::string_view name);

}  // namespace toval::platform::posix
