// What the POSIX implementation files share: DOS paths turned into the
// names this system stores ("\" becomes "/", and each component is found
// without regard to the case of "A"-"Z"), and the DOS view of an entry.
// Used only by the POSIX implementation files.
#pragma once

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dir_search.h"
#include "platform/file.h"

namespace toval::platform::posix {

// `path` with "\" turned into "/" and every component that does not exist
// under its own name replaced by the first entry of its directory, in byte
// order of the names, that matches it without regard to case. A component
// that matches nothing keeps its name, so the system call that follows
// reports what is missing. Empty for an empty path.
std::string NativePath(std::string_view path);

// The path NativePath gives when the last component exists under its own
// name: the directories found as NativePath finds them, the last
// component as given. A call that fails on it with ENOENT asks NativePath
// for another spelling; any other answer is the answer for NativePath's
// path too, so an existing name costs no look-up of its own. Empty for an
// empty path.
std::string SpelledPath(std::string_view path);

// A file about to be created: `native` is the path to create (the existing
// entry of the name in any case, else the name as given, which the kept
// listing of its directory then lists); `exists` tells whether such an
// entry was found; `afresh` (unless null) whether that was asked of the
// system for every spelling of the name just now, not read from the
// listing. False when the last component is no name a search could see
// (IsCreatableName).
bool NativePathForCreate(std::string_view path, std::string& native,
                         bool& exists, bool* afresh = nullptr);

// NativePathForCreate for a name the caller knows free in every spelling
// (its read of the directory under the run's lock showed none): the
// directories resolved, the last component as given and asked for in no
// spelling. The call that makes the entry must refuse to replace one.
bool NativePathForFreeName(std::string_view path, std::string& native);

// True when any entry of the last component's name exists, in any case, a
// dangling link included; notes nothing in the kept listings. A name of
// too many spellings to ask for one by one is looked for in the run's
// listing of its directory, or, when `afresh`, in the directory as it is
// now.
bool EntryExists(std::string_view path, bool afresh = false);

// Notes `native`, the SpelledPath of `path` (DOS form), which was just
// opened as a directory, as the directory `path` resolves to: its
// listing and the files made in it ask nothing more (as NativePath keeps
// a directory found as spelled).
void KeepOpenedDirectory(std::string_view path, const std::string& native);

// True when the run found `path` (DOS form) whole as a directory before
// (see ResolvedDirectory): asks the system nothing.
bool KnownDirectory(std::string_view path);

// The DOS number for a missing `native` path: 2 when its directory exists,
// 3 when a directory on the way does not.
int MissingPathError(const std::string& native);

// The DOS attribute bits kept beside `native` in user.DOSATTRIB, as file
// servers write them; 0 when there are none.
std::uint8_t StoredDosAttributes(const char* native);
inline std::uint8_t StoredDosAttributes(const std::string& native) {
  return StoredDosAttributes(native.c_str());
}

// `directory` (empty or ending in "/") followed by `name`, NUL-ended for
// the system calls: on the stack when it is of the usual length, as a
// search or a look-up makes one for each name it asks about.
class JoinedPath {
 public:
  JoinedPath(std::string_view directory, std::string_view name);
  JoinedPath(const JoinedPath&) = delete;
  JoinedPath& operator=(const JoinedPath&) = delete;
  const char* c_str() const {
    return longer_.empty() ? usual_.data() : longer_.c_str();
  }

 private:
  std::array<char, 256> usual_;
  std::string longer_;  // a path that does not fit `usual_`
};

// Fills `entry` as a search gives `name`, the entry at `native_path`
// (its directory, empty or ending in "/", and the name), whose status is
// `status`; false when `mask` keeps it out.
bool EntryOf(const struct stat& status, const char* native_path,
             std::string_view name, std::uint8_t mask, DirEntry& entry);

// True when the program runs as the superuser, who may give files away.
bool RunsAsSuperuser();

// Notes the owner of the directory `native_directory`, whose status is
// `status`, for GiveToNativeDirectoryOwner: its files need not ask again.
void NoteNativeDirectoryOwner(const std::string& native_directory,
                              const struct stat& status);

// GiveToDirectoryOwner (platform/file.h) for the open `file` and the
// directory `native_directory` in this system's form.
void GiveToNativeDirectoryOwner(const File& file,
                                const std::string& native_directory);

}  // namespace toval::platform::posix
