/*
 * Runs Windows error codes through DosErrorFromNative and compares the results with literal DOS
 * numbers. ERROR_HANDLE_DISK_FULL gives 101 even for an open, because disk-full codes are settled
 * before the operation is looked at, while ERROR_CRC is 100 for a read and 101 for a write.
 */
#define WIN32_LEAN_AND_MEAN
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/dos_error.h"

namespace toval::platform {
namespace {

struct Case {
  DWORD native;
  Operation operation;
  int dos;
};

TEST(DosErrorWin32, MapsNativeErrorsToDosNumbers) {
  const Case cases[] = {
      {ERROR_SUCCESS, Operation::kWrite, 0},
      {ERROR_FILE_NOT_FOUND, Operation::kOpen, 2},
      {ERROR_PATH_NOT_FOUND, Operation::kOpen, 3},
      {ERROR_INVALID_NAME, Operation::kOpen, 3},
      {ERROR_TOO_MANY_OPEN_FILES, Operation::kOpen, 4},
      {ERROR_ACCESS_DENIED, Operation::kOpen, 5},
      {ERROR_SHARING_VIOLATION, Operation::kOpen, 5},
      {ERROR_FILE_EXISTS, Operation::kOpen, 5},
      {ERROR_ALREADY_EXISTS, Operation::kOpen, 5},
      {ERROR_WRITE_PROTECT, Operation::kWrite, 5},
      {ERROR_CRC, Operation::kRead, 100},
      {ERROR_CRC, Operation::kWrite, 101},
      {ERROR_DISK_FULL, Operation::kWrite, 101},
      {ERROR_HANDLE_DISK_FULL, Operation::kOpen, 101},
      {ERROR_BROKEN_PIPE, Operation::kWrite, 101},
      {ERROR_INVALID_HANDLE, Operation::kRead, 103},
  };
  for (const Case& c : cases) {
    // The function takes an int and turns it back into a DWORD, so the cast loses nothing.
    EXPECT_EQ(DosErrorFromNative(static_cast<int>(c.native), c.operation),
              c.dos)
        << "native error " << c.native;
  }
}

}  // namespace
}  // namespace toval::platform
