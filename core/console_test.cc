#include "core/console.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace toval::console {
namespace {

// A line is written whole with its CR LF at every length, short ones made
// on the stack and longer ones on the heap alike.
TEST(ConsoleTest, LinesOfEveryLengthEndInCrLf) {
  for (const std::size_t length : {0, 1, 253, 254, 255, 256, 1000}) {
    std::string text(length, 'x');
    if (length > 0) text.back() = 'y';
    ::testing::internal::CaptureStdout();
    WriteLine(text);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), text + "\r\n")
        << length;
  }
}

}  // namespace
}  // namespace toval::console
