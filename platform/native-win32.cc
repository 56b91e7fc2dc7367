/*
 * Carries names between the program's byte strings and the wide strings of Windows, and shows
 * native directory data as DOS entries. On the way in, NativePath widens a path and turns its
 * slashes before a system call sees it; on the way back, Narrow refuses a name the code page
 * cannot hold, and the entry's short name is tried instead. PathForOpen uses both directions,
 * listing the directory only when the path as given cannot be found. No state is kept here between
 * calls, and the last-error helpers depend on running straight after the call that failed.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include "platform/native-win32.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dir_search.h"
#include "platform/dos_error.h"
#include "platform/native.h"
#include "support/dos_name.h"

namespace toval::platform {
namespace win32 {
namespace {

constexpr std::int64_t kLargestSize = 2147483647;
// All of these bits lie in the low byte, so the narrowing to eight bits in DosAttributes loses
// none of them; the mask drops every other Windows attribute.
constexpr DWORD kDosBits = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                           FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY |
                           FILE_ATTRIBUTE_ARCHIVE;

// Names on a DOS system were written in the code page its console showed;
// a program without a console falls back to the ANSI code page.
UINT CodePage() {
  const UINT console = GetConsoleOutputCP();
  return console != 0 ? console : CP_ACP;
}

bool HasWildcards(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

// The name a find record shows in the 8.3 view, or empty.
std::string ViewName(const WIN32_FIND_DATAW& found) {
  // The long name wins when it is itself a DOS name; the short name is only the second choice.
  std::string name;
  if (Narrow(found.cFileName, name) && IsDosName(name)) return name;
  std::string short_name;
  if (found.cAlternateFileName[0] != L'\0' &&
      Narrow(found.cAlternateFileName, short_name) && IsDosName(short_name)) {
    return short_name;
  }
  return {};
}

// `text` in UTF-16 from the code page of the console (the ANSI code page
// when there is none). Ends at a NUL, as DOS names did.
std::wstring Widen(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  if (text.empty()) return {};
  const UINT code_page = CodePage();
  const int size = static_cast<int>(text.size());
  // The first call only measures. A failed conversion ends as an empty string, which callers take
  // as having no path to ask about.
  const int wide_size =
      MultiByteToWideChar(code_page, 0, text.data(), size, nullptr, 0);
  if (wide_size <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
  MultiByteToWideChar(code_page, 0, text.data(), size, wide.data(), wide_size);
  return wide;
}

// The DOS attributes and capped size of native find or attribute data.
std::uint8_t DosAttributes(unsigned long native_attributes) {
  return static_cast<std::uint8_t>(native_attributes & kDosBits);
}

std::int32_t CappedSize(unsigned long high, unsigned long low,
                        unsigned long native_attributes) {
  if ((native_attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return 0;
  // The high half is widened before the shift because unsigned long has 32 bits on Windows. With
  // high 1 and low 0 the size is 4294967296, which the cap turns into 2147483647 so that it fits
  // the signed result.
  const std::uint64_t size = (static_cast<std::uint64_t>(high) << 32) | low;
  return static_cast<std::int32_t>(
      std::min<std::uint64_t>(size, static_cast<std::uint64_t>(kLargestSize)));
}

}  // namespace

bool Narrow(std::wstring_view wide, std::string& text) {
  text.clear();
  wide = wide.substr(0, wide.find(L'\0'));
  if (wide.empty()) return true;
  const UINT code_page = CodePage();
  const int size = static_cast<int>(wide.size());
  // The measuring call sets this when a character has no exact form, so a lossy name is refused
  // before anything is written to the text, and the second call need not ask again.
  BOOL lossy = FALSE;
  // UTF-8 and UTF-7 take no stand-in flags; every character has a form there.
  const bool takes_flags = code_page != CP_UTF8 && code_page != CP_UTF7;
  const DWORD flags = takes_flags ? WC_NO_BEST_FIT_CHARS : 0;
  BOOL* lossy_out = takes_flags ? &lossy : nullptr;
  const int narrow_size = WideCharToMultiByte(
      code_page, flags, wide.data(), size, nullptr, 0, nullptr, lossy_out);
  if (narrow_size <= 0 || lossy) return false;
  text.assign(static_cast<std::size_t>(narrow_size), '\0');
  WideCharToMultiByte(code_page, flags, wide.data(), size, text.data(),
                      narrow_size, nullptr, nullptr);
  return true;
}

std::wstring NativePath(std::string_view path) {
  std::wstring wide = Widen(path);
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  return wide;
}

std::wstring FullNativePath(std::string_view path) {
  const std::wstring native = NativePath(path);
  if (native.empty()) return {};
  // This size counts the closing NUL, while the second call returns the length without it. A
  // second result as large as the buffer means the path grew in between, for instance through a
  // change of the current directory, and is refused.
  const DWORD size = GetFullPathNameW(native.c_str(), 0, nullptr, nullptr);
  if (size == 0) return {};
  std::wstring full(size, L'\0');
  const DWORD got =
      GetFullPathNameW(native.c_str(), size, full.data(), nullptr);
  if (got == 0 || got >= size) return {};
  full.resize(got);
  return full;
}

bool DirectoryView(const std::string& directory, std::vector<DirEntry>& view,
                   int* error) {
  view.clear();
  if (error != nullptr) *error = kOk;
  // No separator is added, so the directory must end in one, be a bare drive prefix, or be empty
  // for the current directory.
  const std::wstring pattern = NativePath(directory) + L"*";
  WIN32_FIND_DATAW found;
  // The standard level, since the basic one leaves out the short names.
  HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoStandard, &found,
                                   FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH);
  // A drive's root may hold nothing at all, not even "." and "..".
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD failure = GetLastError();
    if (failure == ERROR_FILE_NOT_FOUND) return true;
    // A missing directory returns false with the error still kOk; a caller that needs to tell it
    // from an empty one must look at the result, not at the error.
    if (error != nullptr && failure != ERROR_PATH_NOT_FOUND) {
      *error = DosErrorFromNative(static_cast<int>(failure), Operation::kOpen);
    }
    return false;
  }
  do {
    DirEntry entry;
    entry.name = ViewName(found);
    // In a do-while loop, continue goes to the condition, so a skipped entry still moves the
    // search on.
    if (entry.name.empty()) continue;
    entry.attributes = DosAttributes(found.dwFileAttributes);
    entry.size = CappedSize(found.nFileSizeHigh, found.nFileSizeLow,
                            found.dwFileAttributes);
    view.push_back(std::move(entry));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return true;
}

LookUpResult LookUp(const std::string& directory, const std::string& name,
                    std::uint8_t mask, DirEntry& entry) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  const std::wstring native = NativePath(directory + name);
  // Also reached when the name cannot be widened, not only when it is empty.
  if (native.empty()) return LookUpResult::kMissing;
  if (!GetFileAttributesExW(native.c_str(), GetFileExInfoStandard, &data)) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
               ? LookUpResult::kMissing
               : LookUpResult::kUnknown;
  }
  entry.name = name;
  entry.attributes = DosAttributes(data.dwFileAttributes);
  // An entry kept out already has its name and attributes filled in, but its size is left
  // untouched.
  if (!MaskAdmits(mask, entry.attributes)) return LookUpResult::kKeptOut;
  entry.size =
      CappedSize(data.nFileSizeHigh, data.nFileSizeLow, data.dwFileAttributes);
  return LookUpResult::kAdmitted;
}

std::wstring PathForOpen(std::string_view path) {
  const std::wstring native = NativePath(path);
  if (native.empty() ||
      GetFileAttributesW(native.c_str()) != INVALID_FILE_ATTRIBUTES) {
    return native;
  }
  SearchParts parts;
  // A name with wildcards could match several entries, so it is handed back as given and never
  // resolved to one of them.
  if (path.size() > kMaxSearchPath || !SplitNativePath(path, parts) ||
      HasWildcards(parts.pattern)) {
    return native;
  }
  std::vector<DirEntry> view;
  // The result can be ignored: a directory that cannot be read leaves the view empty, and the path
  // falls back to the name as given.
  DirectoryView(parts.directory, view);
  std::string best;
  for (const DirEntry& entry : view) {
    if (!MatchesPattern(parts.pattern, entry.name)) continue;
    // The view comes in no set order, so taking the lowest name in byte order makes the choice the
    // same each time.
    if (best.empty() || entry.name < best) best = entry.name;
  }
  return best.empty() ? native : NativePath(parts.directory + best);
}

int LastDosError(Operation operation) {
  return DosErrorFromNative(static_cast<int>(GetLastError()), operation);
}

int LastMoveError() {
  const DWORD error = GetLastError();
  // The operation picks the DOS number for the same Windows error, so a missing path is translated
  // as an open would report it.
  const bool missing =
      error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  return DosErrorFromNative(static_cast<int>(error),
                            missing ? Operation::kOpen : Operation::kWrite);
}

}  // namespace win32

// The directory stays as given: the system takes it in any form.
bool SplitNativePath(std::string_view path, SearchParts& parts) {
  return SplitSearchPath(path, win32::kSeparators, parts);
}

}  // namespace toval::platform
