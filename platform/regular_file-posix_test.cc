#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/dos_error.h"
#include "platform/regular_file.h"
#include "test_support.h"

namespace toval::platform {
namespace {

using testing::ScratchDir;

// Gives the result of the open and closes what it opened.
int OpenResult(const std::string& path) {
  File file;
  const int result = OpenRegularFile(path, file);
  if (file.is_open()) CloseFile(file);
  return result;
}

// Only a regular file opens; a link is refused even when it leads to one,
// and a FIFO without a writer is refused at once instead of blocking.
TEST(OpenRegularFileTest, OpensOnlyARegularFile) {
  ScratchDir dir;
  dir.WriteFile("PLAIN.ZIP", "bytes");
  dir.MakeDir("SUB.DIR");
  ASSERT_EQ(
      symlink(dir.Join("PLAIN.ZIP").c_str(), dir.Join("LINK.ZIP").c_str()), 0);
  ASSERT_EQ(symlink("/nonexistent", dir.Join("DANGLE.ZIP").c_str()), 0);
  ASSERT_EQ(
      symlink(dir.Join("SUB.DIR").c_str(), dir.Join("DIRLINK.ZIP").c_str()), 0);
  ASSERT_EQ(mkfifo(dir.Join("FIFO.ZIP").c_str(), 0600), 0);
  const struct {
    std::string path;
    int result;
  } cases[] = {
      {dir.path() + "\\PLAIN.ZIP", kOk},
      {dir.path() + "\\plain.zip", kOk},  // any case, as DOS finds names
      {dir.path() + "\\LINK.ZIP", kAccessDenied},
      {dir.path() + "\\DANGLE.ZIP", kAccessDenied},
      {dir.path() + "\\DIRLINK.ZIP", kAccessDenied},
      {dir.path() + "\\FIFO.ZIP", kAccessDenied},
      {dir.path() + "\\SUB.DIR", kAccessDenied},
      {"/dev/null", kAccessDenied},
      {dir.path() + "\\NONE.ZIP", kFileNotFound},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OpenResult(c.path), c.result) << c.path;
  }
}

TEST(OpenRegularFileTest, ReadsWhatTheFileHolds) {
  ScratchDir dir;
  dir.WriteFile("PLAIN.ZIP", "bytes");
  File file;
  ASSERT_EQ(OpenRegularFile(dir.path() + "\\PLAIN.ZIP", file), kOk);
  char buffer[16];
  std::size_t got = 0;
  EXPECT_EQ(ReadFile(file, buffer, sizeof buffer, got), kOk);
  EXPECT_EQ(std::string(buffer, got), "bytes");
  EXPECT_EQ(CloseFile(file), kOk);
}

}  // namespace
}  // namespace toval::platform
