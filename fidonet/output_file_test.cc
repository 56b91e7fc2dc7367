#include "fidonet/output_file.h"

#include <gtest/gtest.h>

#include <string>

#include "core/run_end.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "test_support.h"

namespace toval::fidonet {
namespace {

using std::string;

// Creates the file `path` and attaches the buffer to it; gives 0 or the DOS
// error number.
int Open(OutputFile& out, const string& path) {
  platform::File file;
  const int result = platform::CreateFile(path, file);
  if (result == platform::kOk) AttachOutput(out, file);
  return result;
}

// A write cut short leaves the first part of the buffer in the file: the
// whole messages behind it are completed from there, the partial one goes.
TEST(OutputFileTest, EarlyEndAfterAShortWriteKeepsTheBufferedWholeMessages) {
  for (const std::size_t short_count : {0u, 3u, 8u, 11u}) {
    testing::ScratchDir dir;
    OutputFile out;
    ASSERT_EQ(Open(out, dir.Join("OUT.PKT")), 0);
    BufferedWrite(out, "message1", "test");
    CommitMessage(out);
    BufferedWrite(out, "part", "test");
    ASSERT_EQ(platform::WriteFile(out.file, out.buffer.data(), short_count), 0);
    CutToWholeMessages(out);
    EXPECT_EQ(platform::CloseFile(out.file), 0);
    EXPECT_EQ(dir.ReadFile("OUT.PKT"), "message1") << short_count;
  }
}

TEST(OutputFileTest, FailedWriteEndsTheRunAtItsPlace) {
  OutputFile out;
  ASSERT_EQ(Open(out, "/dev/full"), 0);
  try {
    BufferedWrite(out, string(5000, 'x'), "WritePacketMessage");
    ADD_FAILURE() << "no failure";
  } catch (const IoFailure& failure) {
    EXPECT_EQ(failure.code, 101);
    EXPECT_EQ(failure.place, "WritePacketMessage");
  }
  EXPECT_EQ(out.written, 0);
  CutToWholeMessages(out);
  EXPECT_TRUE(out.file.is_open());  // the caller names or drops it
  EXPECT_EQ(platform::CloseFile(out.file), 0);

  // A whole message that cannot be written out on an early end is not
  // counted as kept.
  ASSERT_EQ(Open(out, "/dev/full"), 0);
  BufferedWrite(out, "message", "P");
  CommitMessage(out);
  CutToWholeMessages(out);
  EXPECT_EQ(out.written, 0);
  EXPECT_EQ(platform::CloseFile(out.file), 0);

  OutputFile closed;
  try {
    BufferedWrite(closed, "x", "P");
    ADD_FAILURE() << "no failure";
  } catch (const IoFailure& failure) {
    EXPECT_EQ(failure.code, 105);
  }
}

}  // namespace
}  // namespace toval::fidonet
