/*
 * Checks DosErrorFromNative against a table of errno values, each paired with the operation that
 * failed. The pairing matters because one errno can give different numbers: EISDIR is 5 on an open
 * but 100 on a read, and ENOSPC is 5 on an open but 101 on a write.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/dos_error.h"

namespace toval::platform {
namespace {

TEST(DosErrorPosixTest, NativeErrorsByOperation) {
  constexpr Operation kOpen = Operation::kOpen;
  constexpr Operation kRead = Operation::kRead;
  constexpr Operation kWrite = Operation::kWrite;
  const struct {
    int native;
    Operation operation;
    // Rows spell the number out instead of using the header's constants, so a changed constant
    // fails here.
    int dos;
  } cases[] = {
      {0, kOpen, 0},        {0, kWrite, 0},           {ENOENT, kOpen, 2},
      {ENOTDIR, kOpen, 3},  {ENAMETOOLONG, kOpen, 3}, {ELOOP, kOpen, 3},
      {EMFILE, kOpen, 4},   {ENFILE, kOpen, 4},       {EACCES, kOpen, 5},
      {EPERM, kOpen, 5},    {EROFS, kOpen, 5},        {EISDIR, kOpen, 5},
      {EEXIST, kOpen, 5},   {ETXTBSY, kOpen, 5},      {ENXIO, kOpen, 5},
      {ENOSPC, kOpen, 5},   {EIO, kRead, 100},        {EISDIR, kRead, 100},
      {EINVAL, kRead, 100}, {EACCES, kRead, 5},       {ENOSPC, kWrite, 101},
      {EIO, kWrite, 101},   {EDQUOT, kWrite, 101},    {EFBIG, kWrite, 101},
      {EPIPE, kWrite, 101}, {EROFS, kWrite, 5},       {EPERM, kWrite, 5},
      {EBADF, kRead, 103},  {EBADF, kWrite, 103},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DosErrorFromNative(c.native, c.operation), c.dos)
        << "errno " << c.native << " operation "
        << static_cast<int>(c.operation);
  }
}

}  // namespace
}  // namespace toval::platform
