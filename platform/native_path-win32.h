// DOS paths and names turned into the wide names Windows takes, and the
// parts of the directory search that the other Windows implementation
// files share. Used only by the Windows implementation files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dir_search.h"
#include "platform/dos_error.h"

namespace toval::platform::win32 {

// What ends the directory part of a path on this system.
inline constexpr std::string_view kSeparators = "/\\:";

// `text` in UTF-16 from the code page of the console (the ANSI code page
// when there is none). Ends at a NUL, as DOS names did.
std::wstring Widen(std::string_view text);

// True and `text` in the same code page when every character of `wide`
// has a form there; false when one would come out as a stand-in.
bool Narrow(std::wstring_view wide, std::string& text);

// `path` as Windows takes it: ends at a NUL, "/" turned into "\", wide.
std::wstring NativePath(std::string_view path);

// A search path taken apart as FindFirst takes it: cut to 79 characters
// and at a NUL, the directory as given (empty or ending in "\", "/" or
// ":"), and the name pattern. False when the pattern is empty.
struct SearchParts {
  std::string directory;
  std::string pattern;
};
bool SplitSearchPath(std::string_view path, SearchParts& parts);

// True and every entry of `directory` in the 8.3 view, with its size and
// attributes, in no set order: a name that is no DOS name is seen by its
// short name when it has one, else not at all. False and no entries when
// the directory cannot be read.
bool DirectoryView(const std::string& directory, std::vector<DirEntry>& view);

// The DOS attributes and capped size of native find or attribute data.
std::uint8_t DosAttributes(unsigned long native_attributes);
std::int32_t CappedSize(unsigned long high, unsigned long low,
                        unsigned long native_attributes);

// What the file system says of `name` in `directory` now: admitted by
// `mask`, with `entry` filled as a search gives it; kept out by the mask;
// missing (the entry or its directory); or unknown (any other failure).
enum class LookUpResult { kAdmitted, kKeptOut, kMissing, kUnknown };
LookUpResult LookUp(const std::string& directory, const std::string& name,
                    std::uint8_t mask, DirEntry& entry);

// True and `entry` when `name` in `directory` exists now and `mask`
// admits it: the size and attributes a search gives for it.
bool NativeEntry(const std::string& directory, const std::string& name,
                 std::uint8_t mask, DirEntry& entry);

// Puts the entries of the search in byte order of their names.
void SortByName(DirSearch& search);

// The path that opens what the DOS name `path` means: the name itself when
// it exists, else the first entry in the 8.3 view that DOS takes the name
// for (its parts cut to 8 and 3 characters), else the name as given, so
// that the call that follows reports what is missing.
std::wstring PathForOpen(std::string_view path);

// The kept listing of the directory of `path`, if it has one, learns the
// name of a file the program has just made there.
void NoteNewName(std::string_view path);

// The DOS number for the calling thread's last Windows error.
int LastDosError(Operation operation);

}  // namespace toval::platform::win32
