#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dir_cache.h"
#include "platform/dir_search.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "platform/native.h"
#include "test_support.h"

namespace toval::platform {
namespace {

using testing::ScratchDir;
using Lines = std::vector<std::string>;

// Every entry a search hands out, as "NAME size attributes" lines.
// `listings` null: a fresh search.
Lines Found(const RunListings* listings, const std::string& path,
            std::uint8_t mask) {
  Lines found;
  DirSearch search;
  DirEntry entry;
  bool more = listings != nullptr
                  ? listings->FindFirst(path, mask, search, entry)
                  : FindFirst(path, mask, search, entry);
  for (; more; more = FindNext(search, entry)) {
    found.push_back(entry.name + " " + std::to_string(entry.size) + " " +
                    std::to_string(entry.attributes));
  }
  return found;
}

Lines Listed(const RunListings& listings, const std::string& path,
             std::uint8_t mask = 0x23) {
  return Found(&listings, path, mask);
}

// The names RunListings::ForEachName visits, gathered.
Lines ListedNames(const RunListings& listings, const std::string& path) {
  Lines names;
  listings.ForEachName(
      path, [&](std::string_view name) { names.emplace_back(name); });
  return names;
}

// A failed ASSERT leaves only this helper; the calling test still runs on.
void Touch(const std::string& path) {
  File file;
  ASSERT_EQ(CreateNewFile(path, file), 0) << path;
  ASSERT_EQ(CloseFile(file), 0);
}

TEST(DirCacheTest, ListedSearchesFindWhatAFreshSearchFinds) {
  ScratchDir dir;
  for (const char* name :
       {"GAME12.SDN", "game13.sdn", "GAME1.SDN", "GAMES.ZIP", "GA.SDN",
        "LONGNAME12.SDN", "GAME14.SDNX", "OTHER.SDN", "1.MSG", "22.MSG",
        "A B.SDN", "GAME15.SDN"}) {
    dir.WriteFile(name, std::string(std::string(name).size(), 'x'));
  }
  dir.MakeDir("GAME16.SDN");
  chmod(dir.Join("GAME15.SDN").c_str(), 0444);
  RunListings listings;
  for (const char* pattern :
       {"GAME*.SDN", "game1?.SDN", "GA*.*", "G*", "*.MSG", "GAME12.SDN",
        "gAmE13.SdN", "LONGNAME.SDN", "LONGNAME12.SDN", "*.*", "?.MSG",
        "NONE*.SDN", "GA.SDN"}) {
    for (const std::uint8_t mask :
         {std::uint8_t{0x20}, std::uint8_t{0x23}, std::uint8_t{0x3F}}) {
      const std::string path = dir.path() + "\\" + pattern;
      EXPECT_EQ(Listed(listings, path, mask), Found(nullptr, path, mask))
          << pattern << " mask " << int{mask};
    }
  }
}

// A directory listed for a few endings alone answers every question as a
// fresh search does: the questions of other endings, a lookup of a name in
// another case and the one read for the numbers see the names it does not
// keep.
TEST(DirCacheTest, AListingOfFewEndingsAnswersEveryQuestion) {
  ScratchDir dir;
  for (const char* name :
       {"GAME12.SDN", "game13.sdn", "GAME1.SDA", "G.SDAX", "GAMES.ZIP", "1.MSG",
        "22.msg", "LongName.txt", "Long name.sda"}) {
    dir.WriteFile(name, std::string(std::string(name).size(), 'x'));
  }
  RunListings listings;
  listings.ListOnlyEndings(dir.path() + "\\*.SDA", {".sda"});
  listings.ListOnlyEndings(dir.path() + "\\*.SDN", {".SDN"});
  // The first question makes the listing.
  EXPECT_EQ(Listed(listings, dir.path() + "\\*.SDA"), Lines{"GAME1.SDA 9 32"});
  for (const char* pattern : {"GAME*.SDN", "G*", "*.ZIP", "*.MSG", "*.*",
                              "GAME1.SDA", "G.SDA", "GAMES.ZIP"}) {
    const std::string path = dir.path() + "\\" + pattern;
    EXPECT_EQ(Listed(listings, path), Found(nullptr, path, 0x23)) << pattern;
  }
  Lines numbered;
  listings.ForEachNameOnce(
      {dir.path() + "\\*.MSG"},
      [&](std::size_t, std::string_view name) { numbered.emplace_back(name); });
  std::sort(numbered.begin(), numbered.end());
  EXPECT_EQ(numbered, (Lines{"1.MSG", "22.msg"}));
  EXPECT_TRUE(EntryExists(dir.path() + "\\LONGNAME.TXT"));
  EXPECT_TRUE(EntryExists(dir.path() + "\\GAME13.SDN"));
  EXPECT_FALSE(EntryExists(dir.path() + "\\GAME14.SDN"));
  // A question of another ending reads the directory as it is now.
  dir.WriteFile("GAME2.ZIP", "");
  EXPECT_EQ(Listed(listings, dir.path() + "\\GAME2.ZIP"),
            Lines{"GAME2.ZIP 0 32"});
}

// A looked-up path is joined on the stack up to a length and on the heap
// beyond it: at every length around that limit a name is found in any
// case, and a missing one is not.
TEST(DirCachePosixTest, LookUpsAnswerAtEveryPathLength) {
  ScratchDir dir;
  const std::string outer = dir.MakeDir(std::string(100, 'd'));
  const std::string name = "ab.c";
  for (const std::size_t total : {250, 254, 255, 256, 257, 258, 300}) {
    // outer "/" inner "/" name, `total` bytes in all.
    const std::size_t inner_length = total - outer.size() - 2 - name.size();
    const std::string inner = outer + "/" + std::string(inner_length, 'e');
    ASSERT_EQ(mkdir(inner.c_str(), 0755), 0) << total;
    const std::string file = inner + "/" + name;
    ASSERT_EQ(file.size(), total);
    File made;
    ASSERT_EQ(CreateFile(file, made), kOk) << total;
    ASSERT_EQ(CloseFile(made), kOk);
    EXPECT_TRUE(EntryExists(inner + "\\AB.C")) << total;
    EXPECT_TRUE(EntryExists(inner + "\\ab.c")) << total;
    EXPECT_FALSE(EntryExists(inner + "\\AB.D")) << total;
    File opened;
    EXPECT_EQ(OpenRead(inner + "\\Ab.C", opened), kOk) << total;
    if (opened.is_open()) {
      EXPECT_EQ(CloseFile(opened), kOk);
    }
  }
}

// The names of a listing's storage, in the order they were kept.
Lines Decoded(const std::string& names) {
  Lines decoded;
  for (std::size_t at = 0; at + 2 <= names.size();) {
    // The low byte comes first: bytes 44 and 1 give 44 + 256 = 300. Without the unsigned casts, a
    // byte of 128 or more could turn negative where char is signed.
    const std::size_t length = static_cast<unsigned char>(names[at]) |
                               static_cast<unsigned char>(names[at + 1]) << 8;
    decoded.push_back(names.substr(at + 2, length));
    at += 2 + length;
  }
  return decoded;
}

// The system's records are turned into kept names in their own buffer:
// names of every length, over more than one read, each seen whole once by
// the caller and kept once.
TEST(DirCacheTest, ReadNamesKeepsEveryNameWhole) {
  ScratchDir dir;
  // With no matcher the directory's own two entries are handed out too, so they belong to the
  // expected names.
  Lines made = {".", ".."};
  for (int i = 0; i < 3000; ++i) {
    // The number keeps names unique while the tail varies the length, from 2 bytes for "0." to 254
    // for i = 2999 (4 digits, the dot and 249 letters).
    const std::string name =
        std::to_string(i) + "." +
        std::string(static_cast<std::size_t>(i % 250), 'n');
    dir.WriteFile(name, "");
    made.push_back(name);
  }
  // ReadNames must append: these 11 bytes have to survive, and the records start right after them.
  std::string names = "kept before";
  Lines seen;
  ASSERT_TRUE(
      ReadNames(dir.path() + "/", &names, nullptr,
                [&](std::string_view name) { seen.emplace_back(name); }));
  ASSERT_EQ(names.substr(0, 11), "kept before");
  Lines kept = Decoded(names.substr(11));
  // Compared before sorting, so names must be kept in the very order they were visited; only the
  // order of creation is not expected of the system.
  EXPECT_EQ(kept, seen);
  std::sort(kept.begin(), kept.end());
  std::sort(made.begin(), made.end());
  EXPECT_EQ(kept, made);
}

// The numbers come from the records as they are read, over several reads,
// whatever lengths the names around them have; a kept listing gives the
// same answer.
TEST(DirCacheTest, ScanNumbersOnceReadsEveryRecord) {
  ScratchDir dir;
  for (int i = 1; i <= 2500; ++i) dir.WriteFile(std::to_string(i) + ".MSG", "");
  for (const std::string& name :
       {std::string("a"), std::string(251, 'L') + ".MSG", std::string(255, 'x'),
        std::string("99999.msg"), std::string("123456789.MSG"),
        std::string("TOVAL$07.TMP")}) {
    dir.WriteFile(name, "");
  }
  const std::vector<std::string> paths = {dir.path() + "\\*.MSG",
                                          dir.path() + "\\TOVAL$??.TMP"};
  const auto check = [&](const RunListings& listings) {
    int error = -1;
    const numbered_names::NumberScan scan =
        listings.ScanNumbersOnce(paths, error);
    EXPECT_EQ(error, kOk);
    EXPECT_EQ(scan.highest(), 2500);
    EXPECT_EQ(scan.highest_names(), Lines{"2500.MSG"});
    using Taken = std::vector<std::pair<std::size_t, std::string>>;
    EXPECT_EQ(scan.others(), (Taken{{1, "TOVAL$07.TMP"}}));
  };
  check(RunListings());
  RunListings listed;
  Listed(listed, dir.path() + "\\*.MSG");
  check(listed);
  int error = -1;
  EXPECT_EQ(RunListings()
                .ScanNumbersOnce({dir.path() + "/NOWHERE\\*.MSG"}, error)
                .highest(),
            0);
  EXPECT_EQ(error, kOk);
}

TEST(DirCacheTest, ReadNamesKeepsOnlyTheEndingsAsked) {
  ScratchDir dir;
  for (const char* name :
       {"A.SDA", "b.sda", "C.SDN", "D.ZIP", "E.SDAX", "SDA", "F.TIC"}) {
    dir.WriteFile(name, "");
  }
  KeptEndings kept;
  kept.Add(".sda");
  kept.Add(".SDN");
  std::string names;
  Lines seen;
  ASSERT_TRUE(ReadNames(
      dir.path() + "/", &names, nullptr,
      [&](std::string_view name) { seen.emplace_back(name); }, nullptr, &kept));
  Lines listed = Decoded(names);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (Lines{"A.SDA", "C.SDN", "b.sda"}));
  EXPECT_EQ(seen.size(), 9u);  // every name is still seen as it is read
}

TEST(DirCacheTest, HiddenFilesAreSeenThroughTheListing) {
  ScratchDir dir;
  const std::string hidden = dir.WriteFile("SECRET.SDN", "12");
  if (setxattr(hidden.c_str(), "user.DOSATTRIB", "0x2", 3, 0) != 0) {
    GTEST_SKIP() << "no user attributes on this file system";
  }
  RunListings listings;
  EXPECT_EQ(Listed(listings, dir.path() + "\\*.SDN", 0x20), Lines{});
  EXPECT_EQ(Listed(listings, dir.path() + "\\*.SDN", 0x23),
            Lines{"SECRET.SDN 2 34"});
}

TEST(DirCacheTest, TheDirectoryIsReadOncePerRun) {
  ScratchDir dir;
  dir.WriteFile("A1.SDN", "1");
  RunListings listings;
  EXPECT_EQ(Listed(listings, dir.path() + "\\A*.SDN"), Lines{"A1.SDN 1 32"});
  // Another program's new file waits for the next run; one that is gone
  // is not handed out, and a grown one shows its size now.
  dir.WriteFile("A2.SDN", "22");
  dir.WriteFile("A1.SDN", "111");
  EXPECT_EQ(Listed(listings, dir.path() + "\\A*.SDN"), Lines{"A1.SDN 3 32"});
  unlink(dir.Join("A1.SDN").c_str());
  EXPECT_EQ(Listed(listings, dir.path() + "\\A*.SDN"), Lines{});
  EXPECT_EQ(Found(nullptr, dir.path() + "\\A*.SDN", 0x23),
            Lines{"A2.SDN 2 32"});
}

TEST(DirCacheTest, WithoutRunListingsEverySearchIsFresh) {
  ScratchDir dir;
  const auto once = [&] {
    Lines names;
    // A RunListings that has read nothing yet reads the directory afresh.
    RunListings().ForEachNameOnce(
        {dir.path() + "\\*.SDN"},
        [&](std::size_t, std::string_view name) { names.emplace_back(name); });
    return names;
  };
  EXPECT_EQ(Found(nullptr, dir.path() + "\\*.SDN", 0x23), Lines{});
  EXPECT_EQ(once(), Lines{});
  dir.WriteFile("B.SDN", "1");
  EXPECT_EQ(Found(nullptr, dir.path() + "\\*.SDN", 0x23), Lines{"B.SDN 1 32"});
  EXPECT_EQ(once(), Lines{"B.SDN"});
}

TEST(DirCacheTest, TheRunsOwnNewFilesAreSeen) {
  ScratchDir dir;
  dir.WriteFile("5.MSG", "");
  RunListings listings;
  EXPECT_EQ(ListedNames(listings, dir.path() + "\\*.MSG"), Lines{"5.MSG"});
  Touch(dir.path() + "\\TEMP.TMP");
  ASSERT_EQ(NameNewFile(dir.path() + "\\TEMP.TMP", dir.path() + "\\6.MSG"), 0);
  File file;
  ASSERT_EQ(CreateFile(dir.path() + "\\7.MSG", file), 0);
  ASSERT_EQ(CloseFile(file), 0);
  EXPECT_EQ(Listed(listings, dir.path() + "\\*.*", 0x20),
            (Lines{"5.MSG 0 32", "6.MSG 0 32", "7.MSG 0 32"}));
  // The case-blind lookup of a path uses the listing too.
  ASSERT_EQ(OpenRead(dir.path() + "\\7.msg", file), 0);
  ASSERT_EQ(CloseFile(file), 0);
  EXPECT_EQ(CreateNewFile(dir.path() + "\\6.msg", file), 5);
}

TEST(DirCacheTest, ANameTakenAfterTheListingIsNeverReplaced) {
  ScratchDir dir;
  RunListings listings;
  EXPECT_EQ(ListedNames(listings, dir.path() + "\\*.MSG"), Lines{});
  // Another program takes the names between the listing and the create.
  dir.WriteFile("8.MSG", "theirs");
  dir.WriteFile("9.msg", "theirs too");
  DirEntry entry;
  for (const char* name : {"8.MSG", "9.MSG", "9.Msg"}) {
    EXPECT_EQ(FindSpelling(dir.path() + "\\" + name, 0x3F, entry),
              Spelling::kFound)
        << name;
  }
  EXPECT_EQ(FindSpelling(dir.path() + "\\10.MSG", 0x3F, entry),
            Spelling::kMissing);
  File file;
  EXPECT_EQ(CreateNewFile(dir.path() + "\\8.MSG", file), 5);
  Touch(dir.path() + "\\TEMP.TMP");
  EXPECT_EQ(NameNewFile(dir.path() + "\\TEMP.TMP", dir.path() + "\\8.MSG"), 5);
  EXPECT_EQ(dir.ReadFile("8.MSG"), "theirs");
  EXPECT_EQ(dir.ReadFile("9.msg"), "theirs too");
}

TEST(DirCacheTest, FindSpellingLeavesLongNamesToASearch) {
  ScratchDir dir;
  dir.WriteFile("readme.txt", "1");
  DirEntry entry;
  EXPECT_EQ(FindSpelling(dir.path() + "\\readme.txt", 0x3F, entry),
            Spelling::kFound);
  // Nine letters would mean 512 spellings, so only the exact one is tried; its absence proves
  // nothing about readme.txt.
  EXPECT_EQ(FindSpelling(dir.path() + "\\README.TXT", 0x3F, entry),
            Spelling::kUndecided);
  EXPECT_EQ(FindSpelling(dir.path() + "\\R*.TXT", 0x3F, entry),
            Spelling::kUndecided);
  // Seven letters make 128 spellings, still too many, so even a name that is not there stays
  // undecided.
  EXPECT_EQ(FindSpelling(dir.path() + "\\read.TXT", 0x20, entry),
            Spelling::kUndecided);
}

// While it lives, no descriptor is left: the next open fails with EMFILE.
class NoDescriptorLeft {
 public:
  NoDescriptorLeft() {
    getrlimit(RLIMIT_NOFILE, &saved_);
    const int lowest_free = dup(0);
    close(lowest_free);
    rlimit tight = saved_;
    tight.rlim_cur = static_cast<rlim_t>(lowest_free);
    setrlimit(RLIMIT_NOFILE, &tight);
  }
  ~NoDescriptorLeft() { setrlimit(RLIMIT_NOFILE, &saved_); }
  NoDescriptorLeft(const NoDescriptorLeft&) = delete;
  NoDescriptorLeft& operator=(const NoDescriptorLeft&) = delete;

 private:
  rlimit saved_{};
};

// A directory that cannot be read is told from one that holds nothing or
// does not exist, by every kind of search; a missing one stays quiet.
TEST(DirCacheTest, DirectoriesThatCannotBeReadAreNotEmpty) {
  ScratchDir dir;
  dir.MakeDir("IN");
  dir.WriteFile("IN/A.SDA", "x");
  dir.WriteFile("PLAIN", "x");
  struct Case {
    const char* path;
    bool no_descriptor;
    int error;
  } cases[] = {
      {"IN/*.SDA", false, kOk},
      {"NONE/*.SDA", false, kOk},
      {"PLAIN/*.SDA", false, kPathNotFound},
      {"IN/*.SDA", true, kTooManyOpenFiles},
  };
  for (const Case& c : cases) {
    const std::string path = dir.Join(c.path);
    for (const bool with_listings : {false, true}) {
      std::optional<RunListings> listings;
      if (with_listings) listings.emplace();
      std::optional<NoDescriptorLeft> limit;
      if (c.no_descriptor) limit.emplace();
      DirSearch search;
      DirEntry entry;
      if (listings) {
        listings->FindFirst(path, 0x20, search, entry);
      } else {
        FindFirst(path, 0x20, search, entry);
      }
      const auto ignore = [](std::size_t, std::string_view) {};
      const int once = listings ? listings->ForEachNameOnce({path}, ignore)
                                : RunListings().ForEachNameOnce({path}, ignore);
      limit.reset();
      EXPECT_EQ(search.error, c.error) << c.path << with_listings;
      EXPECT_EQ(once, c.error) << c.path << with_listings;
    }
  }
}

TEST(DirCacheTest, ListedEntryTakesTheAttributesOfOneName) {
  ScratchDir dir;
  dir.WriteFile("3.MSG", "abc");
  dir.MakeDir("4.MSG");
  RunListings listings;
  const std::string pattern = dir.path() + "\\*.MSG";
  DirEntry entry;
  // The pattern only supplies the directory here; the entry itself is looked up by name.
  EXPECT_TRUE(ListedEntry(pattern, "3.MSG", 0x20, entry));
  EXPECT_EQ(entry.size, 3);
  // 4.MSG is a directory, so it needs bit 0x10, which 0x30 has and 0x20 lacks.
  EXPECT_FALSE(ListedEntry(pattern, "4.MSG", 0x20, entry));
  EXPECT_TRUE(ListedEntry(pattern, "4.MSG", 0x30, entry));
  EXPECT_FALSE(ListedEntry(pattern, "5.MSG", 0x3F, entry));
}

}  // namespace
}  // namespace toval::platform
