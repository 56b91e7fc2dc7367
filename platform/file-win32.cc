#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
// The Windows name of the create call; the platform's own function of
// that name is meant here.
#undef CreateFile

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos_error.h"
#include "platform/file.h"
#include "platform/native-win32.h"
#include "platform/native.h"
#include "support/dos_name.h"

namespace toval::platform {
namespace {

constexpr DWORD kShareAll =
    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE HandleOf(const File& file) {
  return reinterpret_cast<HANDLE>(file.handle);
}

// Opens `native`; a directory gives 5 from the system itself. A device
// (NUL, CON) opens as on DOS.
int OpenNative(const std::wstring& native, DWORD access, DWORD disposition,
               File& file, bool writable) {
  if (native.empty()) return kFileNotFound;
  HANDLE handle = CreateFileW(native.c_str(), access, kShareAll, nullptr,
                              disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return win32::LastDosError(Operation::kOpen);
  }
  file.handle = reinterpret_cast<std::intptr_t>(handle);
  file.writable = writable;
  return kOk;
}

// DOS refuses to write a read-only file whoever asks; the system may let
// a privileged user (or Wine's root) through, so the bit is checked here.
bool IsReadOnly(const std::wstring& native) {
  const DWORD attributes = GetFileAttributesW(native.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

bool Exists(const std::wstring& native) {
  return GetFileAttributesW(native.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Every write goes to the end: nothing in the program moves the position
// of a file it writes, and a read at an offset must not move it either.
// A device has no position, and none is needed.
void MoveToEnd(HANDLE handle) {
  LARGE_INTEGER zero = {};
  if (GetFileType(handle) == FILE_TYPE_DISK) {
    SetFilePointerEx(handle, zero, nullptr, FILE_END);
  }
}

bool ToFileTime(const DosStamp& stamp, FILETIME& utc) {
  SYSTEMTIME local = {};
  local.wYear = static_cast<WORD>(stamp.year);
  local.wMonth = static_cast<WORD>(stamp.month);
  local.wDay = static_cast<WORD>(stamp.day);
  local.wHour = static_cast<WORD>(stamp.hour);
  local.wMinute = static_cast<WORD>(stamp.minute);
  local.wSecond = static_cast<WORD>(stamp.second);
  SYSTEMTIME universal;
  // The zone's rules for that date, not today's offset: a stamp set in
  // winter reads back the same in summer.
  return TzSpecificLocalTimeToSystemTime(nullptr, &local, &universal) &&
         SystemTimeToFileTime(&universal, &utc);
}

}  // namespace

int OpenRead(std::string_view path, File& file) {
  const std::wstring native = win32::PathForOpen(path);
  // The right to set the time stamp comes with it where it can be had, as
  // DOS sets a stamp through any handle.
  const int result = OpenNative(native, GENERIC_READ | FILE_WRITE_ATTRIBUTES,
                                OPEN_EXISTING, file, false);
  if (result != kAccessDenied) return result;
  return OpenNative(native, GENERIC_READ, OPEN_EXISTING, file, false);
}

int OpenRegularFile(std::string_view path, File& file) {
  const std::wstring native = win32::PathForOpen(path);
  if (native.empty()) return kFileNotFound;
  // A reparse point (a link, a junction) is opened itself, not followed.
  HANDLE handle =
      CreateFileW(native.c_str(), GENERIC_READ, kShareAll, nullptr,
                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const int error = win32::LastDosError(Operation::kOpen);
    // A directory does not open without backup rights: it is refused as
    // what it is, not as a file that may not be read.
    const DWORD attributes = GetFileAttributesW(native.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return kNotRegularFile;
    }
    return error;
  }
  BY_HANDLE_FILE_INFORMATION information;
  constexpr DWORD kNotPlain =
      FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY;
  if (GetFileType(handle) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(handle, &information) ||
      (information.dwFileAttributes & kNotPlain) != 0) {
    CloseHandle(handle);
    return kNotRegularFile;
  }
  file.handle = reinterpret_cast<std::intptr_t>(handle);
  file.writable = false;
  return kOk;
}
// Files take the rights of their directory here; there is no owner to
// hand on.
void GiveToDirectoryOwner(File&, std::string_view) {}

int CreateFile(std::string_view path, File& file) {
  if (!IsCreatableName(path, win32::kSeparators)) return kPathNotFound;
  const std::wstring native = win32::NativePath(path);
  if (IsReadOnly(native)) return kAccessDenied;
  const int result = OpenNative(native, GENERIC_READ | GENERIC_WRITE,
                                CREATE_ALWAYS, file, true);
  if (result == kOk) win32::NoteNewName(path);
  return result;
}

int CreateNewFile(std::string_view path, File& file) {
  if (!IsCreatableName(path, win32::kSeparators)) return kPathNotFound;
  const int result =
      OpenNative(win32::NativePath(path), GENERIC_READ | GENERIC_WRITE,
                 CREATE_NEW, file, true);
  if (result == kOk) win32::NoteNewName(path);
  return result;
}

int CreateForAppend(std::string_view path, File& file) {
  if (!IsCreatableName(path, win32::kSeparators)) return kPathNotFound;
  const std::wstring native = win32::PathForOpen(path);
  if (IsReadOnly(native)) return kAccessDenied;
  const int result =
      OpenNative(native, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, file, true);
  if (result != kOk) return result;
  win32::NoteNewName(path);
  MoveToEnd(HandleOf(file));
  return kOk;
}

int ProbeCreate(std::string_view path) {
  if (!IsCreatableName(path, win32::kSeparators)) return kPathNotFound;
  const std::wstring native = win32::NativePath(path);
  if (native.empty()) return kPathNotFound;
  const DWORD attributes = GetFileAttributesW(native.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    const bool refused =
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) !=
        0;
    return refused ? kAccessDenied : kOk;
  }
  const std::size_t separator = native.find_last_of(L"\\/:");
  std::wstring directory = L".";
  if (separator != std::wstring::npos) {
    directory = native.substr(0, separator + 1);
  }
  // The rights of the directory are left to the create itself: Windows
  // tells them only by trying.
  const DWORD directory_attributes = GetFileAttributesW(directory.c_str());
  if (directory_attributes == INVALID_FILE_ATTRIBUTES ||
      (directory_attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return kPathNotFound;
  }
  return kOk;
}

int OpenAppend(std::string_view path, File& file, std::int64_t* size) {
  const std::wstring native = win32::PathForOpen(path);
  if (IsReadOnly(native)) return kAccessDenied;
  int result = OpenNative(native, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING,
                          file, true);
  if (result == kOk) MoveToEnd(HandleOf(file));
  if (result == kOk && size != nullptr) result = FileSize(file, *size);
  return result;
}

int ReadFile(File& file, char* buffer, std::size_t size, std::size_t& got) {
  got = 0;
  if (!file.is_open()) return kFileNotOpen;
  const DWORD wanted = static_cast<DWORD>(size < MAXDWORD ? size : MAXDWORD);
  DWORD read = 0;
  if (!::ReadFile(HandleOf(file), buffer, wanted, &read, nullptr)) {
    return win32::LastDosError(Operation::kRead);
  }
  got = read;
  return kOk;
}

int WriteFile(File& file, const char* buffer, std::size_t size) {
  if (!file.is_open()) return kFileNotOpen;
  if (!file.writable) return kFileNotOpenForOutput;
  MoveToEnd(HandleOf(file));
  while (size > 0) {
    const DWORD wanted = static_cast<DWORD>(size < MAXDWORD ? size : MAXDWORD);
    DWORD written = 0;
    if (!::WriteFile(HandleOf(file), buffer, wanted, &written, nullptr)) {
      return win32::LastDosError(Operation::kWrite);
    }
    if (written == 0) return kDiskWriteError;
    buffer += written;
    size -= written;
  }
  return kOk;
}

int NativeFileSize(File& file, std::int64_t& size) {
  LARGE_INTEGER native_size;
  if (!GetFileSizeEx(HandleOf(file), &native_size)) {
    return win32::LastDosError(Operation::kRead);
  }
  size = native_size.QuadPart;
  return kOk;
}

int ReadOnceAt(File& file, std::int64_t offset, char* buffer, std::size_t size,
               std::size_t& read) {
  OVERLAPPED at = {};
  const auto position = static_cast<std::uint64_t>(offset);
  at.Offset = static_cast<DWORD>(position & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(position >> 32);
  const DWORD wanted = static_cast<DWORD>(size < MAXDWORD ? size : MAXDWORD);
  DWORD got = 0;
  read = 0;
  if (!::ReadFile(HandleOf(file), buffer, wanted, &got, &at)) {
    if (GetLastError() == ERROR_HANDLE_EOF) return kOk;
    return win32::LastDosError(Operation::kRead);
  }
  read = got;
  return kOk;
}

int TruncateFile(File& file, std::int64_t size) {
  if (!file.is_open()) return kFileNotOpen;
  if (!file.writable) return kFileNotOpenForOutput;
  LARGE_INTEGER at;
  at.QuadPart = size;
  if (!SetFilePointerEx(HandleOf(file), at, nullptr, FILE_BEGIN) ||
      !SetEndOfFile(HandleOf(file))) {
    return win32::LastDosError(Operation::kWrite);
  }
  return kOk;
}

int CloseFile(File& file) {
  if (!file.is_open()) return kFileNotOpen;
  HANDLE handle = HandleOf(file);
  file.handle = -1;
  file.writable = false;
  if (!CloseHandle(handle)) return win32::LastDosError(Operation::kWrite);
  return kOk;
}

// Each flush writes and waits at once here.
void StartWriteback(File&) {}

int SyncFile(File& file) {
  if (!file.is_open()) return kFileNotOpen;
  if (!FlushFileBuffers(HandleOf(file))) {
    return win32::LastDosError(Operation::kWrite);
  }
  return kOk;
}

// The file is opened again for each use here.
bool NamesOpenFile(std::string_view, File&, std::int64_t*) { return false; }

bool EntryExists(std::string_view path) {
  const std::wstring native = win32::NativePath(path);
  return !native.empty() && Exists(native);
}

std::string EntryProblem(std::string_view path) {
  if (EntryExists(path)) return std::string();
  // The system's words for the path as it is.
  win32::LastDosError(Operation::kOpen);
  const std::string text = LastErrorText();
  return text.empty() ? "No such file or directory" : text;
}

// Windows grants by access lists that only an open attempt answers; the
// probes of the check make that attempt, so nothing more is asked here.
std::string UseProblem(std::string_view, Use) { return std::string(); }

int RemoveFile(std::string_view path) {
  const std::wstring native = win32::PathForOpen(path);
  if (native.empty()) return kFileNotFound;
  if (DeleteFileW(native.c_str())) return kOk;
  return win32::LastDosError(Operation::kOpen);
}

int NameNewFile(std::string_view from, std::string_view to) {
  const std::wstring old_native = win32::PathForOpen(from);
  if (old_native.empty()) return kFileNotFound;
  if (!IsCreatableName(to, win32::kSeparators)) return kPathNotFound;
  const std::wstring new_native = win32::NativePath(to);
  if (Exists(new_native)) return kAccessDenied;
  // Without MOVEFILE_REPLACE_EXISTING an entry of the new name, made by
  // anyone meanwhile, is never replaced.
  if (!MoveFileExW(old_native.c_str(), new_native.c_str(),
                   MOVEFILE_WRITE_THROUGH)) {
    return win32::LastMoveError();
  }
  win32::NoteNewName(to);
  return kOk;
}

int MoveIntoDirectory(std::string_view from, std::string_view directory,
                      std::string_view name) {
  const std::wstring old_native = win32::PathForOpen(from);
  if (old_native.empty()) return kFileNotFound;
  std::string to(directory);
  to += '\\';
  to += name;
  const std::wstring new_native = win32::NativePath(to);
  if (Exists(new_native)) return kAccessDenied;
  // Without MOVEFILE_REPLACE_EXISTING an entry of the name, made by anyone
  // meanwhile, is never replaced.
  if (!MoveFileExW(old_native.c_str(), new_native.c_str(),
                   MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
      return kAccessDenied;
    }
    return win32::LastMoveError();
  }
  win32::NoteNewName(to);
  return kOk;
}

int GetFileStamp(File& file, DosStamp& stamp) {
  if (!file.is_open()) return kFileNotOpen;
  FILETIME written;
  if (!GetFileTime(HandleOf(file), nullptr, nullptr, &written)) {
    return win32::LastDosError(Operation::kRead);
  }
  SYSTEMTIME universal;
  SYSTEMTIME local;
  if (!FileTimeToSystemTime(&written, &universal) ||
      !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local)) {
    return kDiskReadError;
  }
  stamp = {local.wYear, local.wMonth,  local.wDay,
           local.wHour, local.wMinute, local.wSecond & ~1};
  return kOk;
}

int GetFileModifiedSeconds(File& file, std::int64_t& seconds) {
  if (!file.is_open()) return kFileNotOpen;
  FILETIME written;
  if (!GetFileTime(HandleOf(file), nullptr, nullptr, &written)) {
    return win32::LastDosError(Operation::kRead);
  }
  // 100-nanosecond steps since 1601-01-01; the epoch lies 11644473600
  // seconds later.
  ULARGE_INTEGER steps;
  steps.LowPart = written.dwLowDateTime;
  steps.HighPart = written.dwHighDateTime;
  constexpr std::int64_t kStepsPerSecond = 10000000LL;
  constexpr std::int64_t kEpochSeconds = 11644473600LL;
  seconds = static_cast<std::int64_t>(steps.QuadPart / kStepsPerSecond) -
            kEpochSeconds;
  return kOk;
}

int SetFileStamp(File& file, const DosStamp& stamp) {
  if (!file.is_open()) return kFileNotOpen;
  FILETIME written;
  if (!ToFileTime(stamp, written)) return kDiskWriteError;
  // Only the time of the last write is set; creation and access stay.
  if (!SetFileTime(HandleOf(file), nullptr, nullptr, &written)) {
    return win32::LastDosError(Operation::kWrite);
  }
  return kOk;
}

}  // namespace toval::platform
