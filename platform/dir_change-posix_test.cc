#include "platform/dir_change-posix.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <string>

#include "platform/dir_change.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "platform/unnamed_file.h"
#include "test_support.h"

namespace toval::platform {
namespace {

using testing::ScratchDir;

// The stamp vouches for a read only while nothing was made, renamed or
// removed in the directory, in any case; a file without a name (as the
// run's messages are made) and a write into an existing file leave it.
// Whether a stamp vouches for the changes to come, by the stamp, the
// coarse clock's present tick and what the file system stamps after a
// stamp was asked for. A file system of whole seconds (ext2 and ext3, whose
// number is ext4's) keeps a stamp for every change within its second.
TEST(DirChangeTest, StampVouchesOnlyWhenNoLaterChangeCanKeepIt) {
  struct Case {
    const char* what;
    timespec stamp;
    timespec now;
    bool finer_after_asking;
    bool vouches;
  } cases[] = {
      {"a tick before the clock's",
       {100, 4000000},
       {100, 8000000},
       false,
       true},
      {"a second before", {99, 8000000}, {100, 8000000}, false, true},
      {"the present tick, coarse",
       {100, 8000000},
       {100, 8000000},
       false,
       false},
      {"the present tick, finer after asking",
       {100, 8000000},
       {100, 8000000},
       true,
       true},
      {"finer than the tick, past it",
       {100, 8000123},
       {100, 8000000},
       true,
       true},
      {"whole seconds, this second", {100, 0}, {100, 8000000}, false, false},
      {"whole seconds, this second, finer after asking",
       {100, 0},
       {100, 8000000},
       true,
       false},
      {"whole seconds, the second before",
       {99, 0},
       {100, 8000000},
       false,
       true},
      {"whole seconds, at the clock's own second",
       {100, 0},
       {100, 0},
       true,
       false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(posix::LaterChangesShow(c.stamp, c.now, c.finer_after_asking),
              c.vouches)
        << c.what;
  }
}

TEST(DirChangeTest, AnyNewNameEndsTheStamp) {
  struct Case {
    const char* what;
    std::function<void(ScratchDir&)> change;
    bool unchanged;
  } cases[] = {
      {"nothing", [](ScratchDir&) {}, true},
      {"a write into a file",
       [](ScratchDir& dir) {
         std::FILE* f = std::fopen(dir.Join("OUT/1.MSG").c_str(), "ab");
         std::fputs("more", f);
         std::fclose(f);
       },
       true},
      {"a file without a name",
       [](ScratchDir& dir) {
         File file;
         ASSERT_EQ(CreateUnnamedFile(dir.Join("OUT"), file), kOk);
         ASSERT_EQ(CloseFile(file), kOk);
       },
       true},
      {"a name in another case",
       [](ScratchDir& dir) { dir.WriteFile("OUT/2.msg", "theirs"); }, false},
      {"a removal",
       [](ScratchDir& dir) { std::remove(dir.Join("OUT/1.MSG").c_str()); },
       false},
      {"a rename",
       [](ScratchDir& dir) {
         std::rename(dir.Join("OUT/1.MSG").c_str(),
                     dir.Join("OUT/1.OLD").c_str());
       },
       false},
      {"the directory replaced",
       [](ScratchDir& dir) {
         std::rename(dir.Join("OUT").c_str(), dir.Join("OLD").c_str());
         dir.MakeDir("OUT");
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::string out = dir.MakeDir("OUT");
    dir.WriteFile("OUT/1.MSG", "old");
    const DirChange before = DirectoryChange(out);
    // This system and its file system tell every later change.
    ASSERT_TRUE(before.known);
    c.change(dir);
    EXPECT_EQ(UnchangedSince(before, out), c.unchanged);
  }
}

TEST(DirChangeTest, NoStampForWhatIsNoDirectory) {
  ScratchDir dir;
  dir.WriteFile("FILE.TXT", "x");
  for (const std::string& path : {dir.Join("FILE.TXT"), dir.Join("NONE")}) {
    const DirChange change = DirectoryChange(path);
    EXPECT_FALSE(change.known) << path;
    EXPECT_FALSE(UnchangedSince(change, path)) << path;
  }
}

}  // namespace
}  // namespace toval::platform
