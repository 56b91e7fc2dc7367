#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#undef WriteConsole

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/dos_error.h"
#include "platform/terminal.h"

namespace toval::platform {
namespace {

// GoogleTest reads captured standard output back through the C runtime,
// which would turn the program's CR LF into LF in its default text mode;
// the tests compare bytes, so files open in binary mode here.
const bool kBinaryFiles = (_fmode = _O_BINARY, true);

TEST(ConsoleWin32Test, WritesBytesUntranslated) {
  ASSERT_TRUE(kBinaryFiles);
  ASSERT_EQ(OpenConsole(), kOk);
  const std::string bytes("line\r\nbare\nlone\r\x1a\xff\0end", 20);
  ::testing::internal::CaptureStdout();
  const int written = WriteConsole(bytes);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), bytes);
  EXPECT_EQ(written, kOk);
}

}  // namespace
}  // namespace toval::platform
