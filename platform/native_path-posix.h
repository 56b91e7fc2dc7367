// DOS paths turned into the names this system stores: "\" becomes "/", and
// each component is found without regard to the case of "A"-"Z".
// Used only by the POSIX implementation files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace toval::platform::posix {

// What ends the directory part of a path on this system.
inline constexpr std::string_view kSeparators = "/\\";

// `path` with "\" turned into "/" and every component that does not exist
// under its own name replaced by the first entry of its directory, in byte
// order of the names, that matches it without regard to case. A component
// that matches nothing keeps its name, so the system call that follows
// reports what is missing. Empty for an empty path.
std::string NativePath(std::string_view path);

// A file about to be created: `native` is the path to create (the existing
// entry of the name in any case, else the name as given); `exists` tells
// whether such an entry was found. False for an empty path.
bool NativePathForCreate(std::string_view path, std::string& native,
                         bool& exists);

// True when any entry of the last component's name exists, in any case, a
// dangling link included; notes nothing in the kept listings.
bool EntryExists(std::string_view path);

// The DOS number for a missing `native` path: 2 when its directory exists,
// 3 when a directory on the way does not.
int MissingPathError(const std::string& native);

// The DOS attribute bits kept beside `native` in user.DOSATTRIB, as file
// servers write them; 0 when there are none.
std::uint8_t StoredDosAttributes(const std::string& native);

}  // namespace toval::platform::posix
