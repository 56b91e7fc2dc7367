/*
 * Checks the platform's file, search, path and listing functions against the real Windows file
 * system. All tests but the one for FullPath work on files in a ScratchDir; native calls set up
 * attributes and times that the platform functions must then report, and results are compared as
 * DOS error numbers. windows.h defines CreateFile as a macro, so it is undefined to let that name
 * reach the platform's own function, and the native one is called as CreateFileW.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#undef CreateFile

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/dir_cache.h"
#include "platform/dir_search.h"
#include "platform/dos_error.h"
#include "platform/environment.h"
#include "platform/file.h"
#include "support/dos_name.h"
#include "test_support.h"

namespace toval::platform {
namespace {

using testing::ScratchDir;

// Widens char by char with no code page conversion, so it holds for ASCII paths only.
std::wstring Wide(const std::string& path) {
  return std::wstring(path.begin(), path.end());
}

// Replaces the whole attribute set, so FILE_ATTRIBUTE_NORMAL takes read-only off again. A failed
// ASSERT leaves only this helper; the calling test is marked failed but runs on.
void SetAttributes(const std::string& path, DWORD attributes) {
  ASSERT_TRUE(SetFileAttributesW(Wide(path).c_str(), attributes)) << path;
}

// Keeps the names in the order the search gives them, unsorted, because the tests check that order
// too. No match gives an empty vector.
std::vector<std::string> Found(const std::string& pattern, std::uint8_t mask) {
  std::vector<std::string> names;
  DirSearch search;
  DirEntry entry;
  for (bool more = FindFirst(pattern, mask, search, entry); more;
       more = FindNext(search, entry)) {
    names.push_back(entry.name);
  }
  return names;
}

// The names RunListings::ForEachName visits, gathered.
std::vector<std::string> ListedNames(const RunListings& listings,
                                     const std::string& path) {
  std::vector<std::string> names;
  listings.ForEachName(
      path, [&](std::string_view name) { names.emplace_back(name); });
  return names;
}

// Gives at most the first 64 bytes. A failed open returns a marker text, so that a comparison
// shows it. EXPECT is used because ASSERT cannot return from a function that gives a value.
std::string ReadPath(const std::string& path) {
  File file;
  if (OpenRead(path, file) != kOk) return "<not opened>";
  std::string content(64, '\0');
  std::size_t got = 0;
  EXPECT_EQ(ReadFile(file, content.data(), content.size(), got), kOk);
  EXPECT_EQ(CloseFile(file), kOk);
  return content.substr(0, got);
}

// Upper case letters sort before lower case ones in byte order, so "b.sda" comes last, after
// "SYSTEM.SDA"; an order without regard to case would put it second.
TEST(DirSearchWin32Test, NamesInByteOrderWithNativeAttributes) {
  ScratchDir dir;
  dir.WriteFile("b.sda", "12345");
  dir.WriteFile("A.SDA", "");
  dir.WriteFile("HIDDEN.SDA", "");
  dir.WriteFile("SYSTEM.SDA", "");
  dir.MakeDir("SUB.SDA");
  SetAttributes(dir.Join("HIDDEN.SDA"), FILE_ATTRIBUTE_HIDDEN);
  SetAttributes(dir.Join("SYSTEM.SDA"), FILE_ATTRIBUTE_SYSTEM);
  const std::string pattern = dir.path() + "\\*.SDA";
  // With mask 0, hidden, system and directory entries stay out; the wider mask below adds them to
  // the plain files.
  EXPECT_EQ(Found(pattern, 0), (std::vector<std::string>{"A.SDA", "b.sda"}));
  EXPECT_EQ(Found(pattern, kAttrHidden | kAttrSystem | kAttrDirectory),
            (std::vector<std::string>{"A.SDA", "HIDDEN.SDA", "SUB.SDA",
                                      "SYSTEM.SDA", "b.sda"}));
  DirSearch search;
  DirEntry entry;
  // The lookup ignores case and takes "/", but the entry carries the name as it is spelled on the
  // disk.
  ASSERT_TRUE(FindFirst(dir.path() + "/B.SDA", 0, search, entry));
  EXPECT_EQ(entry.name, "b.sda");
  EXPECT_EQ(entry.size, 5);
  ASSERT_TRUE(
      FindFirst(dir.path() + "/HIDDEN.SDA", kAttrHidden, search, entry));
  // Some file systems set the archive bit on every file.
  EXPECT_EQ(entry.attributes & ~kAttrArchive, kAttrHidden);
}

// A long name is seen by its short name when the volume gives it one, and
// never by itself.
TEST(DirSearchWin32Test, LongNamesOnlyByTheirShortNames) {
  ScratchDir dir;
  dir.WriteFile("readme-long.sda", "long");
  // Whether a short name exists depends on the volume, so an empty result is allowed here, and the
  // content is checked only when there is one.
  const std::vector<std::string> found = Found(dir.path() + "\\*.*", 0);
  for (const std::string& name : found) {
    EXPECT_TRUE(IsDosName(name)) << name;
  }
  DirSearch search;
  DirEntry entry;
  EXPECT_FALSE(
      FindFirst(dir.path() + "\\readme-long.sda", 0x3F, search, entry));
  if (!found.empty()) {
    EXPECT_EQ(ReadPath(dir.path() + "\\" + found.front()), "long");
  }
}

TEST(FileWin32Test, CreateAppendAndRefusals) {
  ScratchDir dir;
  File file;
  // Traces the write position: "one\r\n" is 5 bytes, and "two" appended makes 8. Cutting to 4
  // leaves "one\r", and "\n" then lands at offset 4, giving the first text again. A position moved
  // by ReadAt, or left at 8 after the cut, would show in the content.
  ASSERT_EQ(CreateFile(dir.Join("LOG.TXT"), file), kOk);
  ASSERT_EQ(WriteFile(file, "one\r\n", 5), kOk);
  ASSERT_EQ(CloseFile(file), kOk);
  ASSERT_EQ(OpenAppend(dir.path() + "\\log.txt", file), kOk);
  char tail[2] = {};
  std::size_t got = 0;
  ASSERT_EQ(ReadAt(file, 3, tail, 2, got), kOk);
  EXPECT_EQ(std::string(tail, got), "\r\n");
  ASSERT_EQ(WriteFile(file, "two", 3), kOk);
  ASSERT_EQ(TruncateFile(file, 4), kOk);
  ASSERT_EQ(WriteFile(file, "\n", 1), kOk);
  ASSERT_EQ(CloseFile(file), kOk);
  EXPECT_EQ(dir.ReadFile("LOG.TXT"), "one\r\n");

  // An entry that differs only in case counts as existing. Below, a base name of 9 characters
  // cannot be created, and a missing directory gives another code than a missing file.
  EXPECT_EQ(CreateNewFile(dir.Join("Log.Txt"), file), kAccessDenied);
  EXPECT_EQ(CreateFile(dir.Join("long-name.txt"), file), kPathNotFound);
  EXPECT_EQ(OpenRead(dir.Join("NONE.TXT"), file), kFileNotFound);
  EXPECT_EQ(OpenRead(dir.Join("NODIR/NONE.TXT"), file), kPathNotFound);
  EXPECT_EQ(CreateFile(dir.Join("NODIR/NONE.TXT"), file), kPathNotFound);
  dir.MakeDir("SUB");
  EXPECT_EQ(OpenRead(dir.Join("SUB"), file), kAccessDenied);
  SetAttributes(dir.Join("LOG.TXT"), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(OpenAppend(dir.Join("LOG.TXT"), file), kAccessDenied);
  EXPECT_EQ(CreateFile(dir.Join("LOG.TXT"), file), kAccessDenied);
  // Writable again, since the probe of "log.txt" and the removal below expect success.
  SetAttributes(dir.Join("LOG.TXT"), FILE_ATTRIBUTE_NORMAL);
  // The refused opens above must leave `file` closed, so there is nothing here to close.
  EXPECT_EQ(CloseFile(file), kFileNotOpen);

  // The probe foretells those creates and makes nothing.
  EXPECT_EQ(ProbeCreate(dir.Join("NEW.TXT")), kOk);
  EXPECT_EQ(ProbeCreate(dir.Join("log.txt")), kOk);
  EXPECT_EQ(ProbeCreate(dir.Join("SUB\\NEW.TXT")), kOk);
  EXPECT_EQ(ProbeCreate(dir.Join("NODIR/NONE.TXT")), kPathNotFound);
  // A plain file used as a directory gives the same code as a missing directory.
  EXPECT_EQ(ProbeCreate(dir.Join("LOG.TXT/NONE.TXT")), kPathNotFound);
  EXPECT_EQ(ProbeCreate(dir.Join("long-name.txt")), kPathNotFound);
  EXPECT_EQ(ProbeCreate(dir.Join("SUB")), kAccessDenied);
  SetAttributes(dir.Join("LOG.TXT"), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(ProbeCreate(dir.Join("LOG.TXT")), kAccessDenied);
  SetAttributes(dir.Join("LOG.TXT"), FILE_ATTRIBUTE_NORMAL);
  // Both names were probed with kOk above, so finding neither shows that the probes created
  // nothing.
  EXPECT_EQ(OpenRead(dir.Join("NEW.TXT"), file), kFileNotFound);
  EXPECT_EQ(OpenRead(dir.Join("SUB\\NEW.TXT"), file), kFileNotFound);
  EXPECT_EQ(RemoveFile(dir.Join("log.txt")), kOk);
  EXPECT_EQ(RemoveFile(dir.Join("log.txt")), kFileNotFound);
}

// DOS takes a name with longer parts for the name cut to 8 and 3.
// A file from outside opens only as a plain disk file: a directory or a
// device (NUL) is refused as not regular.
TEST(FileWin32Test, OpenRegularFileOpensOnlyPlainFiles) {
  ScratchDir dir;
  dir.WriteFile("PLAIN.SDA", "text");
  dir.MakeDir("SUB.SDA");
  const std::tuple<std::string, int> cases[] = {
      {dir.Join("PLAIN.SDA"), kOk},
      {dir.Join("plain.sda"), kOk},
      {dir.Join("SUB.SDA"), kNotRegularFile},
      {dir.Join("NONE.SDA"), kFileNotFound},
      {"NUL", kNotRegularFile},
  };
  for (const auto& [path, expected] : cases) {
    // A fresh File for each case, so that is_open tells about this open alone: a refusal must
    // leave no handle behind.
    File file;
    EXPECT_EQ(OpenRegularFile(path, file), expected) << path;
    EXPECT_EQ(file.is_open(), expected == kOk) << path;
    if (file.is_open()) {
      EXPECT_EQ(CloseFile(file), kOk);
    }
  }
}

// "abcdefghij.txtx" is cut to "abcdefgh.txt", which matches ABCDEFGH.TXT without regard to case.
TEST(FileWin32Test, OpenCutsNamesAsTheSearchDoes) {
  ScratchDir dir;
  dir.WriteFile("ABCDEFGH.TXT", "cut");
  EXPECT_EQ(ReadPath(dir.Join("abcdefghij.txtx")), "cut");
}

TEST(FileWin32Test, NameNewFileNeverReplaces) {
  ScratchDir dir;
  dir.WriteFile("A.TMP", "new");
  dir.WriteFile("B.MSG", "old");
  EXPECT_EQ(NameNewFile(dir.Join("A.TMP"), dir.Join("b.msg")), kAccessDenied);
  EXPECT_EQ(dir.ReadFile("B.MSG"), "old");
  // This can succeed only if the refused call above left A.TMP in place.
  EXPECT_EQ(NameNewFile(dir.Join("A.TMP"), dir.Join("C.MSG")), kOk);
  EXPECT_EQ(dir.ReadFile("C.MSG"), "new");
  EXPECT_FALSE(dir.Exists("A.TMP"));
}

TEST(FileWin32Test, StampsInLocalTimeAtTwoSeconds) {
  ScratchDir dir;
  dir.WriteFile("TOVAL.CFG", "x");
  // The stamp must be settable on a read-only file through a handle from OpenRead.
  SetAttributes(dir.Join("TOVAL.CFG"), FILE_ATTRIBUTE_READONLY);
  File file;
  ASSERT_EQ(OpenRead(dir.Join("TOVAL.CFG"), file), kOk);
  // One date in winter and one in summer, so that a zone with daylight saving time is tried with
  // both of its offsets. Odd seconds are rounded down: 59 gives 58 and 3 gives 2.
  for (const DosStamp& set :
       {DosStamp{2026, 1, 15, 23, 59, 59}, DosStamp{2026, 7, 6, 0, 0, 3}}) {
    ASSERT_EQ(SetFileStamp(file, set), kOk);
    DosStamp got;
    ASSERT_EQ(GetFileStamp(file, got), kOk);
    EXPECT_EQ(std::vector<int>({got.year, got.month, got.day, got.hour,
                                got.minute, got.second}),
              std::vector<int>({set.year, set.month, set.day, set.hour,
                                set.minute, set.second & ~1}));
  }
  EXPECT_EQ(CloseFile(file), kOk);
  SetAttributes(dir.Join("TOVAL.CFG"), FILE_ATTRIBUTE_NORMAL);
}

// The age of a description file is the clock minus this: seconds in UTC.
TEST(FileWin32Test, ModifiedSecondsAreUtc) {
  ScratchDir dir;
  dir.WriteFile("NEW.SDA", "x");
  File file;
  ASSERT_EQ(OpenRead(dir.Join("NEW.SDA"), file), kOk);
  for (const std::int64_t when : {std::int64_t{1783346709}, std::int64_t{0}}) {
    // A second handle, asking only for the right to write attributes, changes the time while
    // `file` stays open; `file` must then report the new time.
    const HANDLE handle =
        CreateFileW(Wide(dir.Join("NEW.SDA")).c_str(), FILE_WRITE_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    ULARGE_INTEGER steps;
    // FILETIME counts steps of 100 ns from 1601, so the seconds between 1601 and 1970 are added
    // first. For `when` 0 this gives 116444736000000000 steps.
    steps.QuadPart =
        static_cast<ULONGLONG>((when + 11644473600LL) * 10000000LL);
    FILETIME written;
    written.dwLowDateTime = steps.LowPart;
    written.dwHighDateTime = steps.HighPart;
    EXPECT_TRUE(SetFileTime(handle, nullptr, nullptr, &written));
    CloseHandle(handle);
    // Starts at 1 so that the expected 0 cannot come from a variable left untouched.
    std::int64_t seconds = 1;
    EXPECT_EQ(GetFileModifiedSeconds(file, seconds), kOk);
    EXPECT_EQ(seconds, when);
  }
  EXPECT_EQ(CloseFile(file), kOk);
}

TEST(EnvironmentWin32Test, FullPathHasDriveAndIsRaised) {
  const std::string full = FullPath("sub/../toval.cfg");
  ASSERT_GE(full.size(), 3u);
  EXPECT_EQ(full.substr(1, 2), ":\\");
  // The last 10 characters are the backslash and the 9 of the file name.
  EXPECT_EQ(full.substr(full.size() - 10), "\\TOVAL.CFG");
  // Holds for the whole path, so the directories before the name are raised too and every "/" is
  // turned.
  EXPECT_EQ(full.find_first_of("abcdefghijklmnopqrstuvwxyz/"),
            std::string::npos);
  EXPECT_EQ(FullPath(""), "");
}

TEST(DirCacheWin32Test, ListingsLearnCreatedNamesAndForgetRemovedOnes) {
  ScratchDir dir;
  dir.WriteFile("1.MSG", "");
  RunListings listings;
  DirSearch search;
  DirEntry entry;
  // Searches once before any change, so that the later calls would show a listing gone stale. The
  // changes go through the free functions, not through `listings`.
  ASSERT_TRUE(listings.FindFirst(dir.path() + "\\*.MSG", 0, search, entry));
  File file;
  ASSERT_EQ(CreateFile(dir.path() + "/2.msg", file), kOk);
  ASSERT_EQ(CloseFile(file), kOk);
  // Empties the existing 1.MSG, which must neither be listed twice nor change its spelling.
  ASSERT_EQ(CreateFile(dir.path() + "/1.msg", file), kOk);
  ASSERT_EQ(CloseFile(file), kOk);
  EXPECT_EQ(ListedNames(listings, dir.path() + "\\*.MSG"),
            (std::vector<std::string>{"1.MSG", "2.msg"}));
  ASSERT_EQ(RemoveFile(dir.Join("1.MSG")), kOk);
  ASSERT_TRUE(listings.FindFirst(dir.path() + "\\*.MSG", 0, search, entry));
  EXPECT_EQ(entry.name, "2.msg");
  EXPECT_FALSE(FindNext(search, entry));
  EXPECT_EQ(FindSpelling(dir.path() + "\\2.MSG", 0, entry), Spelling::kFound);
  EXPECT_EQ(FindSpelling(dir.path() + "\\1.MSG", 0, entry), Spelling::kMissing);
}

}  // namespace
}  // namespace toval::platform
