/*
 * Checks the directory search against entries made in a scratch directory. Search drains FindFirst
 * and FindNext into text lines, and Names cuts these down to the names, so a test compares a whole
 * result, order included. The attributes in the lines are decimal sums of the DOS bits: 32 is
 * archive, 33 adds read-only, 16 is a directory.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dir_search.h"
#include "test_support.h"

namespace toval::platform {
namespace {

using testing::ScratchDir;

// Every entry a search hands out, as "NAME size attributes" lines.
std::vector<std::string> Search(const std::string& path, std::uint8_t mask) {
  std::vector<std::string> found;
  DirSearch search;
  DirEntry entry;
  for (bool more = FindFirst(path, mask, search, entry); more;
       more = FindNext(search, entry)) {
    found.push_back(entry.name + " " + std::to_string(entry.size) + " " +
                    std::to_string(entry.attributes));
  }
  return found;
}

std::vector<std::string> Names(const std::string& path, std::uint8_t mask) {
  std::vector<std::string> names;
  for (const std::string& line : Search(path, mask)) {
    // The first blank ends the name, since a DOS name holds none itself.
    names.push_back(line.substr(0, line.find(' ')));
  }
  return names;
}

using Lines = std::vector<std::string>;

TEST(DirSearchPosixTest, ByteOrderAndOnlyDosNames) {
  ScratchDir dir;
  for (const char* name :
       {"b.sda", "B.SDA", "A.SDA", "_X.SDA", "a.SDA", "LONGNAME9.SDA",
        "TWO.DOTS.SDA", "SP ACE.SDA", "X.SDAX", "README.TXT"}) {
    dir.WriteFile(name, "12345");
  }
  // In byte order capitals come before "_" and "_" before small letters. The names left out have
  // nine characters, two dots, a blank or an extension of four.
  EXPECT_EQ(Names(dir.path() + "\\*.SDA", 0x20),
            (Lines{"A.SDA", "B.SDA", "_X.SDA", "a.SDA", "b.sda"}));
  EXPECT_EQ(Search(dir.path() + "/readme.txt", 0x20),
            (Lines{"README.TXT 5 32"}));
}

TEST(DirSearchPosixTest, SnapshotAtFindFirst) {
  ScratchDir dir;
  dir.WriteFile("1.MSG", "");
  DirSearch search;
  DirEntry entry;
  ASSERT_TRUE(FindFirst(dir.path() + "/*.MSG", 0x20, search, entry));
  dir.WriteFile("2.MSG", "");
  // 2.MSG matches but came after the snapshot. At its end FindNext leaves `entry` alone, so it
  // still holds 1.MSG.
  EXPECT_FALSE(FindNext(search, entry));
  EXPECT_EQ(entry.name, "1.MSG");
}

TEST(DirSearchPosixTest, DirectoryPartWithoutRegardToCase) {
  ScratchDir dir;
  dir.MakeDir("Inbound/Sub");
  dir.WriteFile("Inbound/Sub/FILE.ZIP", "abc");
  EXPECT_EQ(Names(dir.path() + "\\INBOUND\\SUB\\FILE.ZIP", 0x20),
            (Lines{"FILE.ZIP"}));
  EXPECT_EQ(Names(dir.path() + "/inbound/sub/*.zip", 0x20),
            (Lines{"FILE.ZIP"}));
  // A missing directory gives the same empty result as one without matches, even with every mask
  // bit from 0x01 to 0x20 set.
  EXPECT_TRUE(Names(dir.path() + "/OUTBOUND/*.*", 0x3F).empty());
}

TEST(DirSearchPosixTest, AttributesAndTheMask) {
  ScratchDir dir;
  dir.WriteFile("PLAIN.TXT", "1");
  const std::string locked = dir.WriteFile("LOCKED.TXT", "22");
  ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
  dir.MakeDir("SUBDIR");
  EXPECT_EQ(Search(dir.path() + "/*.*", 0x20),
            (Lines{"LOCKED.TXT 2 33", "PLAIN.TXT 1 32"}));
  // Mask 0x10 adds directories to the files rather than choosing them alone; "." and ".." count as
  // DOS names and come too.
  EXPECT_EQ(Search(dir.path() + "/*.*", 0x10),
            (Lines{". 0 16", ".. 0 16", "LOCKED.TXT 2 33", "PLAIN.TXT 1 32",
                   "SUBDIR 0 16"}));
  // Without a trailing separator the last component is the name searched for, so this finds the
  // directory itself and not its contents.
  EXPECT_EQ(Names(dir.path() + "/SUBDIR", 0x3F), (Lines{"SUBDIR"}));
  EXPECT_TRUE(Names(dir.path() + "/SUBDIR", 0x20).empty());
}

TEST(DirSearchPosixTest, HiddenAndSystemFromStoredAttributes) {
  ScratchDir dir;
  const std::string hidden = dir.WriteFile("HIDDEN.TXT", "");
  const std::string system = dir.WriteFile("SYSTEM.TXT", "");
  const std::string locked = dir.WriteFile("LOCKED.TXT", "");
  dir.WriteFile("PLAIN.TXT", "");
  if (setxattr(hidden.c_str(), "user.DOSATTRIB", "0x2", 3, 0) != 0) {
    GTEST_SKIP() << "this file system keeps no user attributes";
  }
  // As file servers write it: the text, a NUL and a long binary record.
  std::string system_value("0x24", 5);
  // The value is now 305 bytes long: four characters, the NUL and 300 bytes of record. Only the
  // text counts, 0x24 being archive and system.
  system_value += std::string(300, '\x01');
  ASSERT_EQ(setxattr(system.c_str(), "user.DOSATTRIB", system_value.data(),
                     system_value.size(), 0),
            0);
  ASSERT_EQ(setxattr(locked.c_str(), "user.DOSATTRIB", "0x21", 4, 0), 0);
  // Read-only does not hide an entry from mask 0x20, while hidden and system do. No chmod is done
  // here, so the 33 comes from the stored 0x21.
  EXPECT_EQ(Search(dir.path() + "/*.TXT", 0x20),
            (Lines{"LOCKED.TXT 0 33", "PLAIN.TXT 0 32"}));
  // 0x23 holds the hidden bit but not system (0x04), so SYSTEM.TXT stays out. HIDDEN.TXT shows 34,
  // which is the stored 0x2 with archive added.
  EXPECT_EQ(Search(dir.path() + "/*.TXT", 0x23),
            (Lines{"HIDDEN.TXT 0 34", "LOCKED.TXT 0 33", "PLAIN.TXT 0 32"}));
  EXPECT_EQ(Names(dir.path() + "/*.TXT", 0x3F),
            (Lines{"HIDDEN.TXT", "LOCKED.TXT", "PLAIN.TXT", "SYSTEM.TXT"}));
}

TEST(DirSearchPosixTest, OtherKindsAreSystemFilesAndDanglingLinksUnseen) {
  ScratchDir dir;
  ASSERT_EQ(mkfifo(dir.Join("PIPE.SDA").c_str(), 0644), 0);
  ASSERT_EQ(symlink("NOWHERE", dir.Join("GONE.SDA").c_str()), 0);
  ASSERT_EQ(symlink("REAL.TXT", dir.Join("LINK.SDA").c_str()), 0);
  dir.WriteFile("REAL.TXT", "1234");
  // The link shows the 4 bytes of REAL.TXT, not the length of its own target text.
  EXPECT_EQ(Search(dir.path() + "/*.SDA", 0x20), (Lines{"LINK.SDA 4 32"}));
  // The pipe's 36 is archive and system, 32 + 4, so it appears only once the mask holds 0x04.
  EXPECT_EQ(Search(dir.path() + "/*.SDA", 0x3F),
            (Lines{"LINK.SDA 4 32", "PIPE.SDA 0 36"}));
}

TEST(DirSearchPosixTest, SizeIsCapped) {
  ScratchDir dir;
  const std::string big = dir.WriteFile("BIG.DAT", "");
  if (truncate(big.c_str(), 3LL << 30) != 0) {
    GTEST_SKIP() << "no room for a sparse file of 3 GiB";
  }
  // 3 GiB is 3221225472 bytes, more than the signed 32-bit size can hold, so the largest such
  // value is given.
  EXPECT_EQ(Search(dir.path() + "/BIG.DAT", 0x20),
            (Lines{"BIG.DAT 2147483647 32"}));
}

TEST(DirSearchPosixTest, EmptyLastComponentFindsNothing) {
  ScratchDir dir;
  dir.MakeDir("SUB");
  dir.WriteFile("SUB/A.TXT", "");
  // A trailing separator leaves an empty name pattern, which matches neither SUB nor anything in
  // it.
  EXPECT_TRUE(Names(dir.path() + "/SUB/", 0x3F).empty());
  EXPECT_TRUE(Names(dir.path() + "\\SUB\\", 0x3F).empty());
  EXPECT_TRUE(Names("", 0x3F).empty());
}

TEST(DirSearchPosixTest, RelativePathsStartInTheCurrentDirectory) {
  ScratchDir dir;
  dir.MakeDir("SUB");
  dir.WriteFile("SUB/A.TXT", "");
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  // The current directory belongs to the whole process, so nothing between the two chdir calls may
  // return early; the results are checked only after going back.
  const Lines bare = Names("SUB", 0x10);
  const Lines nested = Names("sub\\a.txt", 0x20);
  ASSERT_EQ(chdir(saved), 0);
  EXPECT_EQ(bare, (Lines{"SUB"}));
  EXPECT_EQ(nested, (Lines{"A.TXT"}));
}

// The scratch directory extended by new directories to `length` characters.
std::string PadWithDirectories(const ScratchDir& dir, std::size_t length) {
  std::string path = dir.path();
  // Each round adds one level, with a name of at most 8 characters so that it stays a DOS name.
  // From 54 to 74 characters, two rounds add 9 each and the last adds "/D".
  while (path.size() + 1 < length) {
    const std::size_t left = length - path.size();  // "/" and a name
    // Never leave a single character, too short for "/" and a name.
    const std::size_t part = left <= 9 ? left - 1 : (left == 10 ? 7 : 8);
    path += "/" + std::string(part, 'D');
    mkdir(path.c_str(), 0755);
  }
  return path;
}

TEST(DirSearchPosixTest, PathCutTo79Characters) {
  ScratchDir dir;
  // Padding can only lengthen a path; a start of at most 60 leaves 14 or more characters to fill.
  if (dir.path().size() > 60) GTEST_SKIP() << "temporary directory too deep";
  // Directory part of 74 characters, then "/" and a name of 4.
  const std::string parent = PadWithDirectories(dir, 74);
  ASSERT_EQ(parent.size(), 74u);
  // If creat fails it returns -1 and close then fails as well, so one check covers both calls.
  ASSERT_EQ(close(creat((parent + "/F.TX").c_str(), 0644)), 0);
  // Cut to 79 the path names the file; uncut it would name a directory
  // part that is a file.
  EXPECT_EQ(Names(parent + "/F.TX/MORE", 0x20), (Lines{"F.TX"}));
  // This path is exactly 74 + 1 + 4 = 79 characters, the longest that is taken whole.
  EXPECT_EQ(Names(parent + "/F.TX", 0x20), (Lines{"F.TX"}));
  // Uncut, the extension field "TXZ" would match nothing.
  EXPECT_EQ(Names(parent + "/F.TXZ", 0x20), (Lines{"F.TX"}));
}

}  // namespace
}  // namespace toval::platform
