#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>
#include <string_view>

#include "platform/environment.h"
#include "platform/native-win32.h"
#include "support/ascii.h"

namespace toval::platform {
namespace {

constexpr std::size_t kPathVariableLength = 255;

}  // namespace

std::string EnvironmentValue(const std::string& name) {
  // Without a buffer the call returns the size including the final NUL; the second call returns
  // the length without it.
  const DWORD size = GetEnvironmentVariableA(name.c_str(), nullptr, 0);
  if (size == 0) return {};
  std::string value(size, '\0');
  const DWORD got = GetEnvironmentVariableA(name.c_str(), value.data(), size);
  // A result of size or more means the variable grew between the calls, and the value is given as
  // empty.
  value.resize(got < size ? got : 0);
  return value;
}

std::string DosPathVariable() {
  const DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  const DWORD got = GetEnvironmentVariableW(L"PATH", value.data(), size);
  value.resize(got < size ? got : 0);
  // An entry that the code page cannot show could never be opened by a
  // DOS name either: it is left out, the others stay as they are.
  std::string dos_form;
  std::size_t start = 0;
  while (start <= value.size()) {
    std::size_t end = value.find(L';', start);
    if (end == std::wstring::npos) end = value.size();
    std::string entry;
    if (win32::Narrow(std::wstring_view(value).substr(start, end - start),
                      entry)) {
      // Added only before a kept entry, so a dropped one leaves no stray ";".
      if (!dos_form.empty()) dos_form += ';';
      dos_form += entry;
    }
    start = end + 1;
  }
  // Cut last, so dropped entries use up none of the 255 characters.
  return dos_form.substr(0, kPathVariableLength);
}

// Names are found without regard to case here.
void NoteTypedPath(std::string_view) {}

std::string FullPath(std::string_view path) {
  const std::wstring full = win32::FullNativePath(path);
  std::string dos_form;
  if (full.empty() || !win32::Narrow(full, dos_form)) return {};
  return ascii::Raised(dos_form);
}

}  // namespace toval::platform
