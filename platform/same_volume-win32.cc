/*
 * Finds the root of the volume that holds each path and compares the two roots without regard to
 * case.
 */
#include <windows.h>

#include <string>

#include "platform/native-win32.h"
#include "platform/same_volume.h"

namespace toval::platform {
namespace {

// The root of the volume that holds `path`, or empty.
std::wstring VolumeOf(std::string_view path) {
  const std::wstring full = win32::FullNativePath(path);
  if (full.empty()) return std::wstring();
  // Leaves room for an added backslash and the ending NUL: the 5 characters of "C:\IN" give a
  // buffer of 7.
  std::wstring root(full.size() + 2, L'\0');
  if (!GetVolumePathNameW(full.c_str(), root.data(),
                          static_cast<DWORD>(root.size()))) {
    return std::wstring();
  }
  root.resize(wcslen(root.c_str()));
  return root;
}

}  // namespace

bool OnOneVolume(std::string_view first, std::string_view second) {
  const std::wstring one = VolumeOf(first);
  // Testing the first root is enough, as an empty second one cannot equal it.
  return !one.empty() &&
         CompareStringOrdinal(one.c_str(), -1, VolumeOf(second).c_str(), -1,
                              TRUE) == CSTR_EQUAL;
}

}  // namespace toval::platform
