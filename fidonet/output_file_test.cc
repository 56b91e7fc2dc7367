#include "fidonet/output_file.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/file.h"
#include "test_support.h"

namespace toval::fidonet {
namespace {

// A write cut short leaves the first part of the buffer in the file: the
// whole messages behind it are completed from there, the partial one goes.
TEST(OutputFileTest, EarlyEndAfterAShortWriteKeepsTheBufferedWholeMessages) {
  for (const std::size_t short_count : {0u, 3u, 8u, 11u}) {
    testing::ScratchDir dir;
    OutputFile out;
    ASSERT_EQ(OpenOutput(out, dir.Join("OUT.PKT"), true), 0);
    BufferedWrite(out, "message1", "test");
    CommitMessage(out);
    BufferedWrite(out, "part", "test");
    ASSERT_EQ(platform::WriteFile(out.file, out.buffer.data(), short_count), 0);
    KeepWholeMessages(out);
    EXPECT_FALSE(out.file.is_open());
    EXPECT_EQ(dir.ReadFile("OUT.PKT"), "message1") << short_count;
  }
}

}  // namespace
}  // namespace toval::fidonet
