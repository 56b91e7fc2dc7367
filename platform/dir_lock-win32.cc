#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/dir_lock.h"
#include "platform/native-win32.h"
#include "platform/native.h"

namespace toval::platform {
namespace {

// A directory is known by its full path without regard to case; its lock
// is a named mutex of the session, which the system hands on when the
// process holding it ends.
std::wstring LockName(const std::string& path) {
  std::wstring full = win32::FullNativePath(path.empty() ? "." : path);
  if (full.empty()) return {};
  while (!full.empty() && (full.back() == L'\\' || full.back() == L'/')) {
    full.pop_back();
  }
  CharUpperBuffW(full.data(), static_cast<DWORD>(full.size()));
  // A backslash would name a namespace.
  std::replace(full.begin(), full.end(), L'\\', L'/');
  return L"TOVAL-directory-lock:" + full;
}

}  // namespace

bool TakeLocks(const std::vector<std::string>& paths, int wait_milliseconds,
               DirectoryLocks& taken, std::string& busy, bool& refused) {
  std::vector<std::pair<std::wstring, std::string>> names;
  for (const std::string& path : paths) {
    const DWORD attributes = GetFileAttributesW(
        win32::NativePath(path.empty() ? "." : path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      continue;
    }
    std::wstring name = LockName(path);
    if (!name.empty()) names.emplace_back(std::move(name), path);
  }
  std::sort(names.begin(), names.end());
  const std::int64_t deadline = MonotonicMilliseconds() + wait_milliseconds;
  bool last_held = false;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0 && names[i].first == names[i - 1].first) {
      if (last_held) taken.held.push_back(names[i].second);
      continue;
    }
    last_held = false;
    // The mutex lives in the session's namespace and is open only to its
    // maker: a mutex of that name that another user made cannot be opened,
    // and the run does not go on unlocked.
    HANDLE mutex = CreateMutexW(nullptr, FALSE, names[i].first.c_str());
    if (mutex == nullptr) {
      busy = names[i].second;
      refused = true;
      return false;
    }
    const std::int64_t left =
        std::max<std::int64_t>(0, deadline - MonotonicMilliseconds());
    const DWORD waited = WaitForSingleObject(mutex, static_cast<DWORD>(left));
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
      taken.handles.push_back(reinterpret_cast<std::intptr_t>(mutex));
      taken.held.push_back(names[i].second);
      last_held = true;
      continue;
    }
    CloseHandle(mutex);
    busy = names[i].second;
    refused = waited != WAIT_TIMEOUT;
    return false;
  }
  return true;
}

void ReleaseLock(std::intptr_t handle) {
  HANDLE mutex = reinterpret_cast<HANDLE>(handle);
  ReleaseMutex(mutex);
  CloseHandle(mutex);
}

}  // namespace toval::platform
