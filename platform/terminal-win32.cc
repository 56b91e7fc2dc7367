#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// The Windows name of the console service's write call; the platform's
// own function of that name is meant here.
#undef WriteConsole

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>

#include "platform/dos_error.h"
#include "platform/terminal.h"

namespace toval::platform {

int OpenConsole() {
  // Bytes go to the standard output handle as they are; the C runtime's
  // stream is put in binary mode too, so that nothing in the process ever
  // turns LF into CR LF there.
  _setmode(_fileno(stdout), _O_BINARY);
  return kOk;
}

int WriteConsole(std::string_view bytes) {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (output == INVALID_HANDLE_VALUE || output == nullptr) {
    return bytes.empty() ? kOk : kDiskWriteError;
  }
  const char* next = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    constexpr std::size_t kLargestWrite = 1 << 20;
    const DWORD wanted =
        static_cast<DWORD>(left < kLargestWrite ? left : kLargestWrite);
    DWORD written = 0;
    if (!::WriteFile(output, next, wanted, &written, nullptr) || written == 0) {
      return kDiskWriteError;
    }
    next += written;
    left -= written;
  }
  return kOk;
}

void WriteErrorLine(std::string_view text) {
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error == INVALID_HANDLE_VALUE || error == nullptr) return;
  std::string line(text);
  line += "\r\n";
  DWORD written = 0;
  ::WriteFile(error, line.data(), static_cast<DWORD>(line.size()), &written,
              nullptr);
}

}  // namespace toval::platform
