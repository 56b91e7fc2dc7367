#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "platform/dir_cache.h"
#include "platform/dir_lock.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "platform/unnamed_file.h"
#include "test_support.h"

namespace toval::platform {
namespace {

using testing::ScratchDir;

// Reads from the handle's current position until a call gives 0 bytes. A read error ends the loop
// too, so the caller sees the content as far as it got.
std::string ReadAll(File& file) {
  std::string content;
  char buffer[7];  // small, so that a read spans several calls
  std::size_t got = 0;
  while (ReadFile(file, buffer, sizeof buffer, got) == kOk && got > 0) {
    content.append(buffer, got);
  }
  return content;
}

std::string ReadPath(const std::string& path) {
  File file;
  if (OpenRead(path, file) != kOk) return "<not opened>";
  std::string content = ReadAll(file);
  EXPECT_EQ(CloseFile(file), 0);
  return content;
}

int WriteText(File& file, const std::string& text) {
  return WriteFile(file, text.data(), text.size());
}

TEST(FilePosixTest, OpenFindsNamesWithoutRegardToCase) {
  ScratchDir dir;
  dir.MakeDir("Conf");
  dir.WriteFile("Conf/Toval.Cfg", "settings");
  EXPECT_EQ(ReadPath(dir.path() + "\\CONF\\TOVAL.CFG"), "settings");
  EXPECT_EQ(ReadPath(dir.path() + "/conf/toval.cfg"), "settings");
  // An exact name wins; otherwise the first match in byte order.
  dir.WriteFile("ab.txt", "lower");
  // Three separate files whose names differ only in case.
  dir.WriteFile("AB.TXT", "upper");
  dir.WriteFile("Ab.txt", "mixed");
  EXPECT_EQ(ReadPath(dir.Join("ab.txt")), "lower");
  // No entry is spelled "aB.TxT", so byte order decides: "A" (65) sorts before "a" (97) and "B"
  // before "b", which puts AB.TXT ahead of Ab.txt and ab.txt.
  EXPECT_EQ(ReadPath(dir.Join("aB.TxT")), "upper");
}

// A name that exists as spelled is opened without a look-up of its own;
// any other spelling still finds the file, and an exact name still wins.
// The size NamesOpenFile gives is the file's as it is now, another
// program's appends since the open included, whether the open noted which
// file it opened or not.
TEST(FilePosixTest, NamesOpenFileGivesTheSizeNow) {
  for (const bool noted : {true, false}) {
    SCOPED_TRACE(noted ? "noted" : "not noted");
    ScratchDir dir;
    dir.WriteFile("RUN.LOG", "abc");
    File file;
    ASSERT_EQ(OpenAppend(dir.Join("RUN.LOG"), file), kOk);
    if (!noted) file.inode = 0;
    ASSERT_EQ(WriteText(file, "de"), kOk);
    std::FILE* other = std::fopen(dir.Join("RUN.LOG").c_str(), "ab");
    ASSERT_NE(other, nullptr);
    std::fputs("\x1a", other);
    std::fclose(other);
    std::int64_t size = 0;
    EXPECT_TRUE(NamesOpenFile(dir.Join("RUN.LOG"), file, &size));
    EXPECT_EQ(size, 6);
    EXPECT_EQ(CloseFile(file), kOk);
    EXPECT_EQ(file.inode, 0u);
  }
}

TEST(FilePosixTest, AppendAndNamesOpenFileInAnySpelling) {
  ScratchDir dir;
  dir.WriteFile("Run.Log", "abc");
  File file;
  ASSERT_EQ(OpenAppend(dir.Join("RUN.LOG"), file), kOk);
  std::int64_t size = 0;
  EXPECT_TRUE(NamesOpenFile(dir.Join("RUN.LOG"), file, &size));
  EXPECT_EQ(size, 3);
  EXPECT_TRUE(NamesOpenFile(dir.Join("Run.Log"), file));
  dir.WriteFile("RUN.LOG", "other");
  EXPECT_FALSE(NamesOpenFile(dir.Join("RUN.LOG"), file));
  // The first spelling in byte order is the other file.
  EXPECT_FALSE(NamesOpenFile(dir.Join("run.log"), file));
  EXPECT_TRUE(NamesOpenFile(dir.Join("Run.Log"), file));
  ASSERT_EQ(unlink(dir.Join("Run.Log").c_str()), 0);
  EXPECT_FALSE(NamesOpenFile(dir.Join("Run.Log"), file));
  EXPECT_EQ(CloseFile(file), kOk);
  ASSERT_EQ(chmod(dir.Join("RUN.LOG").c_str(), 0444), 0);
  EXPECT_EQ(OpenAppend(dir.Join("run.log"), file), kAccessDenied);
  EXPECT_FALSE(file.is_open());
}

// A directory found under its own name is kept for the run as resolved;
// the paths within it still find their names in any case.
TEST(FilePosixTest, ADirectoryFoundAsSpelledServesThePathsWithinIt) {
  ScratchDir dir;
  dir.MakeDir("Sub");
  dir.WriteFile("Sub/A.TXT", "a");
  const RunListings listings;
  EXPECT_EQ(EntryProblem(dir.Join("Sub")), "");
  EXPECT_EQ(ReadPath(dir.Join("Sub/a.txt")), "a");
  EXPECT_EQ(ReadPath(dir.Join("Sub\\A.TXT")), "a");
  EXPECT_EQ(ReadPath(dir.Join("SUB/a.TXT")), "a");
  File file;
  EXPECT_EQ(CreateNewFile(dir.Join("Sub/B.TXT"), file), kOk);
  EXPECT_EQ(CloseFile(file), kOk);
  EXPECT_TRUE(dir.Exists("Sub/B.TXT"));
}

// Opening takes a name as the directory search does: parts cut to 8 and 3
// characters, blanks behind them ignored. Else a value that the search
// finds ("IN  ", written with blanks behind it) could not be opened.
TEST(FilePosixTest, OpenTakesNamesAsTheSearchMatchesThem) {
  ScratchDir dir;
  dir.MakeDir("IN");
  dir.WriteFile("IN/LONGNAME.TXT", "cut");
  dir.WriteFile("X.LOG", "blanks");
  EXPECT_EQ(ReadPath(dir.Join("X.LOG ")), "blanks");
  // Both rules in one path: "IN  " loses its blanks, LONGNAMES is cut to LONGNAME and TXTX to TXT,
  // which leaves IN/LONGNAME.TXT.
  EXPECT_EQ(ReadPath(dir.Join("IN  /LONGNAMES.TXTX")), "cut");
  EXPECT_EQ(ReadPath(dir.Join("in/longname.txt")), "cut");
  // As a search pattern this would match LONGNAME.TXT; an open must not expand wildcards.
  EXPECT_EQ(ReadPath(dir.Join("IN/LONG*.TXT")), "<not opened>");
  EXPECT_EQ(ReadPath(dir.Join("IN/OTHER.TXT")), "<not opened>");
}

// A link the search cannot see is not followed to create what it names.
TEST(FilePosixTest, CreateDoesNotFollowADanglingLink) {
  ScratchDir dir;
  ASSERT_EQ(
      symlink(dir.Join("ELSEWHERE.TXT").c_str(), dir.Join("T.LOG").c_str()), 0);
  File file;
  // Only the refusal matters here; ProbeCreateForetellsCreate pins the number for a dangling link.
  EXPECT_NE(CreateFile(dir.Join("T.LOG"), file), kOk);
  EXPECT_FALSE(file.is_open());
  EXPECT_FALSE(dir.Exists("ELSEWHERE.TXT"));
}

TEST(FilePosixTest, CreateKeepsAnExistingEntryOfTheName) {
  ScratchDir dir;
  dir.MakeDir("Out");
  dir.WriteFile("Out/Old.Msg", "old text");
  File file;
  ASSERT_EQ(CreateFile(dir.path() + "\\OUT\\OLD.MSG", file), kOk);
  ASSERT_EQ(WriteText(file, "new"), kOk);
  ASSERT_EQ(CloseFile(file), kOk);
  // The new text is shorter on purpose: without truncation, 3 bytes written over "old text" would
  // leave "new text".
  EXPECT_EQ(dir.ReadFile("Out/Old.Msg"), "new");
  // A create that used the caller's spelling would have left a second file beside Old.Msg.
  EXPECT_FALSE(dir.Exists("Out/OLD.MSG"));
  // A new file takes the name as given.
  ASSERT_EQ(CreateFile(dir.path() + "\\OUT\\2.MSG", file), kOk);
  ASSERT_EQ(CloseFile(file), kOk);
  EXPECT_TRUE(dir.Exists("Out/2.MSG"));
}

TEST(FilePosixTest, CreateNewRefusesAnyEntryOfTheName) {
  ScratchDir dir;
  dir.WriteFile("06140509.pkt", "earlier");
  File file;
  // The entry on disk is in lower case, so O_EXCL alone would see the name as free; the refusal
  // has to come from the search without regard to case.
  EXPECT_EQ(CreateNewFile(dir.Join("06140509.PKT"), file), kAccessDenied);
  EXPECT_FALSE(file.is_open());
  EXPECT_EQ(dir.ReadFile("06140509.pkt"), "earlier");
  ASSERT_EQ(CreateNewFile(dir.Join("06140510.PKT"), file), kOk);
  ASSERT_EQ(WriteText(file, "fresh"), kOk);
  ASSERT_EQ(CloseFile(file), kOk);
  EXPECT_EQ(dir.ReadFile("06140510.PKT"), "fresh");
  EXPECT_EQ(CreateNewFile(dir.Join("06140510.PKT"), file), kAccessDenied);
}

TEST(FilePosixTest, AppendReadsAndCutsWithoutMovingTheEnd) {
  ScratchDir dir;
  dir.WriteFile("Act.Log", "line one\r\n\x1a");
  File file;
  ASSERT_EQ(OpenAppend(dir.Join("ACT.LOG"), file), kOk);
  std::int64_t size = 0;
  ASSERT_EQ(FileSize(file, size), kOk);
  // 8 characters of text, CR, LF and the 0x1A end mark: 8 + 2 + 1 = 11.
  EXPECT_EQ(size, 11);
  char tail[4] = {};
  std::size_t got = 0;
  // Asks for 4 bytes where 3 are left: a short read at the end is a success, with the count
  // telling how much came.
  ASSERT_EQ(ReadAt(file, 8, tail, sizeof tail, got), kOk);
  EXPECT_EQ(std::string(tail, got), "\r\n\x1a");
  // Cuts just the 0x1A, so that the next line follows the CR LF directly, as a program appending
  // to a DOS text file needs it.
  ASSERT_EQ(TruncateFile(file, 10), kOk);
  // A read at the start, placed right before the write: the text must still land at offset 10 and
  // not after the 2 bytes read here.
  ASSERT_EQ(ReadAt(file, 0, tail, 2, got), kOk);
  EXPECT_EQ(std::string(tail, got), "li");
  ASSERT_EQ(WriteText(file, "line two\r\n"), kOk);
  ASSERT_EQ(CloseFile(file), kOk);
  EXPECT_EQ(dir.ReadFile("Act.Log"), "line one\r\nline two\r\n");
}

TEST(FilePosixTest, ErrorNumbers) {
  ScratchDir dir;
  dir.MakeDir("SUB");
  dir.WriteFile("PLAIN.TXT", "x");
  const std::string missing_dir = dir.Join("NONE/A.TXT");
  const std::string file_as_dir = dir.Join("PLAIN.TXT/A.TXT");
  File file;
  // A missing last part gives "file not found", a missing or unusable directory before it "path
  // not found". The system reports ENOENT for both kinds of missing part, so the layer has to tell
  // them apart itself.
  EXPECT_EQ(OpenRead(dir.Join("NONE.TXT"), file), kFileNotFound);
  EXPECT_EQ(OpenRead(missing_dir, file), kPathNotFound);
  EXPECT_EQ(OpenRead(file_as_dir, file), kPathNotFound);
  // The system lets a directory be opened for reading; OpenNative refuses it after looking at the
  // open descriptor.
  EXPECT_EQ(OpenRead(dir.Join("SUB"), file), kAccessDenied);
  EXPECT_EQ(OpenRead("", file), kFileNotFound);
  EXPECT_EQ(CreateFile(missing_dir, file), kPathNotFound);
  EXPECT_EQ(CreateFile(dir.Join("sub"), file), kAccessDenied);
  EXPECT_EQ(CreateNewFile(missing_dir, file), kPathNotFound);
  EXPECT_EQ(OpenAppend(dir.Join("NONE.LOG"), file), kFileNotFound);
  EXPECT_EQ(OpenAppend(missing_dir, file), kPathNotFound);
  EXPECT_EQ(OpenAppend(dir.Join("SUB"), file), kAccessDenied);
  // All the calls above share one File, so this shows that none of the failures left a handle in
  // it.
  EXPECT_FALSE(file.is_open());
  EXPECT_FALSE(dir.Exists("NONE.LOG"));
}

// A name the search cannot see would be created afresh by every caller
// that first asks whether it exists, losing what it held.
TEST(FilePosixTest, CreateRefusesNamesOutsideTheDosView) {
  ScratchDir dir;
  // In order: an extension of four characters, a base name of fourteen, a wildcard, a blank inside
  // the name, the parent directory, and no name after the slash.
  const char* names[] = {
      "ACTIVITY.TEXT", "toval-activity.log", "*.LOG", "A B.LOG", "..", "SUB/"};
  for (const char* name : names) {
    File file;
    EXPECT_EQ(CreateFile(dir.Join(name), file), kPathNotFound) << name;
    EXPECT_EQ(CreateNewFile(dir.Join(name), file), kPathNotFound) << name;
    EXPECT_FALSE(file.is_open());
  }
}

// The probe tells what the create would give, and makes nothing: run on a
// fresh directory for each path, then the create itself.
TEST(FilePosixTest, ProbeCreateForetellsCreate) {
  struct Case {
    const char* path;  // relative to the scratch directory
    int expected;
  };
  const Case cases[] = {
      {"NEW.LOG", kOk},
      {"sub/new.log", kOk},  // the directory found without regard to case
      {"OLD.LOG", kOk},      // an existing file may be emptied
      {"old.log", kOk},
      {"RO.LOG", kAccessDenied},
      {"SUB", kAccessDenied},
      {"NONE/NEW.LOG", kPathNotFound},
      {"OLD.LOG/NEW.LOG", kPathNotFound},
      {"LINK.LOG", kPathNotFound},  // a dangling link is not followed
      {"toval-activity.log", kPathNotFound},
      {"*.LOG", kPathNotFound},
      {"SUB/", kPathNotFound},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.MakeDir("SUB");
    dir.WriteFile("OLD.LOG", "kept");
    chmod(dir.WriteFile("RO.LOG", "read-only").c_str(), 0444);
    ASSERT_EQ(
        symlink(dir.Join("GONE.TXT").c_str(), dir.Join("LINK.LOG").c_str()), 0);
    const std::string path = dir.path() + "/" + c.path;
    EXPECT_EQ(ProbeCreate(path), c.expected) << c.path;
    EXPECT_FALSE(dir.Exists("NEW.LOG")) << c.path;
    EXPECT_FALSE(dir.Exists("SUB/new.log")) << c.path;
    EXPECT_FALSE(dir.Exists("GONE.TXT")) << c.path;
    EXPECT_EQ(dir.ReadFile("OLD.LOG"), "kept") << c.path;
    File file;
    EXPECT_EQ(CreateFile(path, file), c.expected) << c.path;
    if (file.is_open()) {
      EXPECT_EQ(CloseFile(file), 0);
    }
  }
}

// A directory the user may not write to: the probe asks the system, as the
// create would meet it (root passes both).
TEST(FilePosixTest, ProbeCreateInADirectoryWithoutWriteRight) {
  ScratchDir dir;
  const std::string locked = dir.MakeDir("LOCKED");
  ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
  const std::string path = locked + "/NEW.LOG";
  const int probed = ProbeCreate(path);
  EXPECT_FALSE(dir.Exists("LOCKED/NEW.LOG"));
  File file;
  EXPECT_EQ(CreateFile(path, file), probed);
  if (file.is_open()) {
    EXPECT_EQ(CloseFile(file), 0);
  }
  if (geteuid() != 0) {
    EXPECT_EQ(probed, kAccessDenied);
  }
  chmod(locked.c_str(), 0755);
}

// A run as root learns a directory's owner once (from its lock, else
// from its first file) and gives it every file it makes there, in each
// directory its own.
TEST(FilePosixTest, RootGivesEveryNewFileItsDirectorysOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  constexpr uid_t kUser = 65534;
  ScratchDir dir;
  const std::string locked = dir.MakeDir("LOCKED");
  const std::string other = dir.MakeDir("OTHER");
  ASSERT_EQ(chown(locked.c_str(), kUser, kUser), 0);
  ASSERT_EQ(chown(other.c_str(), kUser + 1, kUser + 1), 0);
  const RunListings listings;
  DirectoryLocks locks;
  std::string busy;
  ASSERT_TRUE(LockDirectories({locked}, 0, locks, busy));
  const auto owner_of = [](File& file) {
    struct stat status;
    EXPECT_EQ(fstat(static_cast<int>(file.handle), &status), 0);
    EXPECT_EQ(CloseFile(file), kOk);
    return std::pair<uid_t, gid_t>(status.st_uid, status.st_gid);
  };
  const std::pair<uid_t, gid_t> user(kUser, kUser);
  const std::pair<uid_t, gid_t> next(kUser + 1, kUser + 1);
  const std::pair<uid_t, gid_t> root(0, 0);
  File file;
  ASSERT_EQ(CreateNewFile(locked + "/ONE.TXT", file), kOk);
  EXPECT_EQ(owner_of(file), user);
  ASSERT_EQ(CreateFile(locked + "/TWO.TXT", file), kOk);
  EXPECT_EQ(owner_of(file), user);
  ASSERT_EQ(CreateUnnamedFile(locked, file), kOk);
  EXPECT_EQ(owner_of(file), user);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(CreateNewFile(other + "/N" + std::to_string(i) + ".TXT", file),
              kOk);
    EXPECT_EQ(owner_of(file), next);
  }
  ASSERT_EQ(CreateNewFile(dir.Join("ROOT.TXT"), file), kOk);
  EXPECT_EQ(owner_of(file), root);
  UnlockDirectories(locks);
}

TEST(FilePosixTest, ClosedAndReadOnlyHandles) {
  ScratchDir dir;
  const std::string path = dir.WriteFile("DATA.TXT", "abc");
  File never;
  char buffer[4];
  std::size_t got = 0;
  std::int64_t size = 0;
  DosStamp stamp;
  EXPECT_EQ(ReadFile(never, buffer, sizeof buffer, got), kFileNotOpen);
  EXPECT_EQ(WriteText(never, "x"), kFileNotOpen);
  EXPECT_EQ(FileSize(never, size), kFileNotOpen);
  EXPECT_EQ(GetFileStamp(never, stamp), kFileNotOpen);
  std::int64_t seconds = 0;
  EXPECT_EQ(GetFileModifiedSeconds(never, seconds), kFileNotOpen);
  EXPECT_EQ(CloseFile(never), kFileNotOpen);
  File reading;
  ASSERT_EQ(OpenRead(path, reading), kOk);
  EXPECT_EQ(WriteText(reading, "x"), kFileNotOpenForOutput);
  EXPECT_EQ(TruncateFile(reading, 0), kFileNotOpenForOutput);
  EXPECT_EQ(CloseFile(reading), kOk);
  EXPECT_EQ(CloseFile(reading), kFileNotOpen);
  EXPECT_EQ(dir.ReadFile("DATA.TXT"), "abc");
}

TEST(FilePosixTest, ReadOnlyFilesAreNotWrittenEvenByTheOwner) {
  ScratchDir dir;
  const std::string locked = dir.WriteFile("LOCKED.LOG", "kept");
  ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
  File file;
  // Root could write despite mode 0444, so the layer checks the owner's write bit itself; the test
  // therefore holds under any user.
  EXPECT_EQ(CreateFile(dir.Join("locked.log"), file), kAccessDenied);
  EXPECT_EQ(OpenAppend(dir.Join("LOCKED.LOG"), file), kAccessDenied);
  EXPECT_EQ(dir.ReadFile("LOCKED.LOG"), "kept");
  EXPECT_EQ(ReadPath(locked), "kept");  // reading stays allowed

  const std::string marked = dir.WriteFile("MARKED.LOG", "kept");
  // The mode bits are left alone here, so the refusal must come from the attribute. 0x21 is 0x20
  // (archive) plus 0x01 (read-only); the length 4 stores the text without its terminating zero.
  if (setxattr(marked.c_str(), "user.DOSATTRIB", "0x21", 4, 0) != 0) {
    GTEST_SKIP() << "this file system keeps no user attributes";
  }
  EXPECT_EQ(CreateFile(marked, file), kAccessDenied);
  EXPECT_EQ(OpenAppend(marked, file), kAccessDenied);
  EXPECT_EQ(dir.ReadFile("MARKED.LOG"), "kept");
}

TEST(FilePosixTest, FifosNeverBlock) {
  ScratchDir dir;
  const std::string fifo = dir.Join("PIPE.SDA");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  File file;
  ASSERT_EQ(OpenRead(fifo, file), kOk);  // no writer: at its end at once
  EXPECT_EQ(ReadAll(file), "");
  EXPECT_EQ(CloseFile(file), kOk);
  // This relies on CreateFile asking for write access only: on Linux, opening a FIFO for both
  // reading and writing succeeds even without a reader.
  EXPECT_EQ(CreateFile(fifo, file), kAccessDenied);  // no reader
}

// Only a regular file opens, whatever it looks like through a link; a FIFO
// with a writer that never writes is refused at once, not waited for.
TEST(FilePosixTest, OpenRegularFileOpensOnlyRegularFiles) {
  ScratchDir dir;
  dir.WriteFile("PLAIN.SDA", "text");
  dir.MakeDir("SUB.SDA");
  ASSERT_EQ(
      symlink(dir.Join("PLAIN.SDA").c_str(), dir.Join("LINK.SDA").c_str()), 0);
  ASSERT_EQ(symlink("/nowhere", dir.Join("DANGLE.SDA").c_str()), 0);
  ASSERT_EQ(mkfifo(dir.Join("PIPE.SDA").c_str(), 0644), 0);
  const int writer = open(dir.Join("PIPE.SDA").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  const std::tuple<const char*, int> cases[] = {
      {"PLAIN.SDA", kOk},
      {"plain.sda", kOk},
      {"LINK.SDA", kNotRegularFile},
      {"DANGLE.SDA", kNotRegularFile},
      {"PIPE.SDA", kNotRegularFile},
      {"SUB.SDA", kNotRegularFile},
      {"NONE.SDA", kFileNotFound},
      {"/dev/null", kNotRegularFile},
  };
  for (const auto& [name, expected] : cases) {
    const std::string path = name[0] == '/' ? name : dir.Join(name);
    File file;
    EXPECT_EQ(OpenRegularFile(path, file), expected) << name;
    EXPECT_EQ(file.is_open(), expected == kOk) << name;
    if (expected == kOk) {
      EXPECT_EQ(ReadAll(file), "text");
      EXPECT_EQ(CloseFile(file), kOk);
    }
  }
  close(writer);
}

TEST(FilePosixTest, FailedWriteIsADiskWriteError) {
  File file;
  // Linux's /dev/full opens normally and fails each write with "no space left", which gives a full
  // disk without filling one.
  ASSERT_EQ(OpenAppend("/dev/full", file), kOk);
  EXPECT_EQ(WriteText(file, "lost"), kDiskWriteError);
  EXPECT_EQ(CloseFile(file), kOk);
}

TEST(FilePosixTest, CreatedFilesFollowTheUmask) {
  ScratchDir dir;
  const mode_t saved = umask(027);
  File file;
  const int result = CreateFile(dir.Join("NEW.TXT"), file);
  umask(saved);
  ASSERT_EQ(result, kOk);
  EXPECT_EQ(CloseFile(file), 0);
  struct stat status;
  ASSERT_EQ(stat(dir.Join("NEW.TXT").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
}

// Runs the test in a time zone of its own, with summer time.
class LocalZone {
 public:
  // The old value is copied before setenv, which may invalidate the pointer getenv gave.
  explicit LocalZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) saved_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~LocalZone() {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      // A TZ that was not set is removed again: an empty value would mean UTC, not the system's
      // own zone.
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

// POSIX form, where the sign counts west of UTC: CET is one hour ahead, with CEST from the last
// Sunday of March at 02:00 to the last Sunday of October at 03:00.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

// Asks the system by path, so that SetFileStamp is checked against the stored seconds and not
// merely against GetFileStamp.
struct timespec Stamps(const std::string& path, bool access) {
  struct stat status;
  stat(path.c_str(), &status);
  return access ? status.st_atim : status.st_mtim;
}

TEST(FilePosixTest, StampsInLocalTime) {
  LocalZone zone(kCentralEurope);
  ScratchDir dir;
  const std::string path = dir.WriteFile("TOVAL.CFG", "x");
  // Gives both times a known start value, so that a change of the access time would show below.
  const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  // 03:02:03 in July is 01:02:03 UTC, and its odd second reads back as 2, since DOS stamps count
  // in steps of two seconds. Midnight on 10 January is 23:00 UTC the day before. 03:30 on 26 March
  // lies half an hour after the clocks jumped from 02:00 to 03:00, so it is 01:30 UTC.
  const struct {
    DosStamp set;
    time_t expected;  // seconds since 1970 in UTC
    DosStamp read_back;
  } cases[] = {
      {{2023, 7, 14, 3, 2, 3}, 1689296523, {2023, 7, 14, 3, 2, 2}},  // CEST
      {{2023, 1, 10, 0, 0, 0}, 1673305200, {2023, 1, 10, 0, 0, 0}},  // CET
      {{2023, 3, 26, 3, 30, 0}, 1679794200, {2023, 3, 26, 3, 30, 0}},
  };
  for (const auto& c : cases) {
    File file;
    // Opened for reading only: a stamp can be set through such a handle too, unlike content.
    ASSERT_EQ(OpenRead(dir.Join("toval.cfg"), file), kOk);
    EXPECT_EQ(SetFileStamp(file, c.set), kOk);
    DosStamp stamp;
    EXPECT_EQ(GetFileStamp(file, stamp), kOk);
    EXPECT_EQ(CloseFile(file), kOk);
    EXPECT_EQ(Stamps(path, false).tv_sec, c.expected);
    EXPECT_EQ(Stamps(path, true).tv_sec, 1000000000);  // access time kept
    const DosStamp& want = c.read_back;
    EXPECT_EQ(std::tie(stamp.year, stamp.month, stamp.day, stamp.hour,
                       stamp.minute, stamp.second),
              std::tie(want.year, want.month, want.day, want.hour, want.minute,
                       want.second))
        << c.expected;
  }
}

// The age of a description file is the clock minus this: seconds in UTC,
// whatever the time zone, before 1970 too.
TEST(FilePosixTest, ModifiedSecondsAreUtcWhateverTheZone) {
  ScratchDir dir;
  const std::string path = dir.WriteFile("NEW.SDA", "x");
  for (const time_t when : {time_t{1783346709}, time_t{0}, time_t{-86400}}) {
    const struct timespec times[2] = {{when, 0}, {when, 999999999}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    File file;
    ASSERT_EQ(OpenRead(dir.Join("new.sda"), file), kOk);
    std::int64_t seconds = 1;
    EXPECT_EQ(GetFileModifiedSeconds(file, seconds), kOk);
    EXPECT_EQ(seconds, static_cast<std::int64_t>(when));
    EXPECT_EQ(CloseFile(file), kOk);
  }
}

TEST(FilePosixTest, NewNameNeverReplacesAnEntry) {
  ScratchDir dir;
  dir.WriteFile("TEMP.TMP", "new message");
  dir.WriteFile("3.msg", "old message");
  dir.MakeDir("4.MSG");
  // An entry of the name in any case, a directory included, stays.
  for (const char* taken : {"3.MSG", "4.MSG"}) {
    EXPECT_EQ(NameNewFile(dir.Join("TEMP.TMP"), dir.Join(taken)), kAccessDenied)
        << taken;
  }
  EXPECT_EQ(dir.ReadFile("3.msg"), "old message");
  EXPECT_EQ(dir.ReadFile("TEMP.TMP"), "new message");

  // Works only because the refused attempts above left TEMP.TMP in place.
  EXPECT_EQ(NameNewFile(dir.Join("TEMP.TMP"), dir.Join("5.MSG")), kOk);
  EXPECT_EQ(dir.ReadFile("5.MSG"), "new message");
  EXPECT_FALSE(dir.Exists("TEMP.TMP"));

  // A missing source in an existing directory is "file not found"; with the directory missing as
  // well, it is "path not found".
  EXPECT_EQ(NameNewFile(dir.Join("GONE.TMP"), dir.Join("6.MSG")),
            kFileNotFound);
  EXPECT_EQ(NameNewFile(dir.Join("NODIR/GONE.TMP"), dir.Join("NODIR/6.MSG")),
            kPathNotFound);
  EXPECT_FALSE(dir.Exists("6.MSG"));
}

TEST(FilePosixTest, RemoveAndSync) {
  ScratchDir dir;
  dir.WriteFile("Temp.Tmp", "x");
  dir.MakeDir("SUB.DIR");
  EXPECT_EQ(RemoveFile(dir.Join("TEMP.TMP")), kOk);
  EXPECT_FALSE(dir.Exists("Temp.Tmp"));
  EXPECT_EQ(RemoveFile(dir.Join("TEMP.TMP")), kFileNotFound);
  // RemoveFile drops files only; a directory is refused and stays, even when empty.
  EXPECT_EQ(RemoveFile(dir.Join("SUB.DIR")), kAccessDenied);
  EXPECT_TRUE(dir.Exists("SUB.DIR"));

  File file;
  EXPECT_EQ(SyncFile(file), kFileNotOpen);
  ASSERT_EQ(CreateFile(dir.Join("DATA.TXT"), file), kOk);
  ASSERT_EQ(WriteText(file, "data"), kOk);
  EXPECT_EQ(SyncFile(file), kOk);
  EXPECT_EQ(CloseFile(file), kOk);
  // The system answers fsync on this device with EINVAL, which SyncFile takes as success.
  ASSERT_EQ(OpenAppend("/dev/null", file), kOk);
  EXPECT_EQ(SyncFile(file), kOk);  // a device has nothing to keep
  EXPECT_EQ(CloseFile(file), kOk);
}

}  // namespace
}  // namespace toval::platform
