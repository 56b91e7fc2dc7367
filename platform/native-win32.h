// What the Windows implementation files share: DOS paths and names turned
// into the wide names Windows takes, the 8.3 view of a directory, and the
// waits that give the speaker's tone its length. Used only by the Windows
// implementation files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dir_search.h"
#include "platform/dos_error.h"

namespace toval::platform::win32 {

// In native-win32.cc.

// What ends the directory part of a path on this system.
inline constexpr std::string_view kSeparators = "/\\:";

// True and `text` in the code page of the console (the ANSI code page when
// there is none) when every character of `wide` has a form there; false
// when one would come out as a stand-in.
bool Narrow(std::wstring_view wide, std::string& text);

// `path` as Windows takes it: ends at a NUL, "/" turned into "\", wide.
std::wstring NativePath(std::string_view path);

// NativePath(path) made absolute from the current directory and drive;
// empty when the system cannot expand it.
std::wstring FullNativePath(std::string_view path);

// True and every entry of `directory` in the 8.3 view, with its size and
// attributes, in no set order: a name that is no DOS name is seen by its
// short name when it has one, else not at all. False and no entries when
// the directory cannot be read.
bool DirectoryView(const std::string& directory, std::vector<DirEntry>& view,
                   int* error = nullptr);

// What the file system says of `name` in `directory` now: admitted by
// `mask`, with `entry` filled as a search gives it; kept out by the mask;
// missing (the entry or its directory); or unknown (any other failure).
enum class LookUpResult { kAdmitted, kKeptOut, kMissing, kUnknown };
LookUpResult LookUp(const std::string& directory, const std::string& name,
                    std::uint8_t mask, DirEntry& entry);

// The path that opens what the DOS name `path` means: the name itself when
// it exists, else the first entry in the 8.3 view that DOS takes the name
// for (its parts cut to 8 and 3 characters), else the name as given, so
// that the call that follows reports what is missing.
std::wstring PathForOpen(std::string_view path);

// The DOS number for the calling thread's last Windows error.
int LastDosError(Operation operation);

// The DOS number for a move that failed: a missing file or directory as
// for an open, anything else as for a write.
int LastMoveError();

// In dir_listing-win32.cc.

// The kept listing of the directory of `path`, if it has one, learns the
// name of a file the program has just made there.
void NoteNewName(std::string_view path);

// In speaker-win32.cc.

// Waits `milliseconds` (more than 0), sounding the tone that is on, if
// any, for that long. The wait is kept even where no tone can sound.
void WaitSounding(int milliseconds);

}  // namespace toval::platform::win32
