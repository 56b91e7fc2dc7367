/*
 * Runs the name check, the lookup and the checksum against real files in a scratch directory. The
 * fixture makes an inbound and an SDN directory for each test, and its Find helper turns a lookup
 * into a short path that can be compared, with "" for no hit. Tests fill the directories before
 * they call Find, and some point the settings at other directories first.
 */
#include "announce/tic_release.h"

#include <gtest/gtest.h>

#include <string>

#include "support/ascii.h"
#include "support/crc32.h"
#include "test_support.h"

namespace toval::announce {
namespace {

using std::string;

TEST(IsReleaseNameTest, PlainFileNamesOfAnyLength) {
  // The names are std::string so that the last case can hold a NUL: with its length of 3 given,
  // the check sees "A", NUL and "B", where a plain literal would end after "A" and pass.
  const struct {
    string name;
    bool ok;
  } cases[] = {
      {"README.ZIP", true},
      {"readme.zip", true},
      {"NODELIST", true},
      {"\x80\xb0.ZIP", true},
      {"fsxnet-nodelist-2026-241.zip", true},
      {"LONGNAME1.ZIP", true},
      {"A.B.C", true},
      {"A B.ZIP", true},
      {".ZIP", true},
      {"Stra\xc3\x9f"
       "e.zip",
       true},
      {string(255, 'n'), true},
      {string(256, 'n'), false},
      {"", false},
      {".", false},
      {"..", false},
      {" LEADING.ZIP", false},
      {"../X.ZIP", false},
      {"..\\X.ZIP", false},
      {"/etc/pw", false},
      {"C:X.ZIP", false},
      {"DIR\\X.ZIP", false},
      {"*.ZIP", false},
      {"X?.ZIP", false},
      {"A\x01.ZIP", false},
      {"A\x1b[2J", false},
      {"A\x7f", false},
      {string("A\0B", 3), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsReleaseName(c.name), c.ok) << c.name;
  }
}

class FindReleaseFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_.inbound_dir = Text(dir_.MakeDir("IN"));
    settings_.sdn_dir = Text(dir_.MakeDir("SDN"));
  }

  // The path found below the scratch directory, or "" when none is.
  string Find(const string& name, std::int32_t* size = nullptr,
              const string& long_name = "") {
    // Every case reads the directories afresh.
    const platform::RunListings listings;
    platform::DirEntry entry;
    string path;
    if (!FindReleaseFile(settings_, listings, name, long_name, entry, path)) {
      return "";
    }
    if (size != nullptr) *size = entry.size;
    // Drops the scratch directory and the separator behind it, so what is left starts with "IN\"
    // or "SDN\" wherever the scratch directory lies.
    return path.substr(dir_.path().size() + 1);
  }

  testing::ScratchDir dir_;
  Settings settings_;
};

TEST_F(FindReleaseFileTest, InboundFirstThenSdnAnyCase) {
  // The two files differ in length, 7 bytes against 13, so the size shows which entry was
  // returned, not just which path.
  dir_.WriteFile("IN/BOTH.ZIP", "inbound");
  dir_.WriteFile("SDN/BOTH.ZIP", "sdn directory");
  dir_.WriteFile("SDN/Later.Zip", string(1234, 'x'));
  dir_.WriteFile("IN/OTHER.ZIP", "");
  dir_.MakeDir("IN/DIR.ZIP");
  std::int32_t size = 0;
  EXPECT_EQ(Find("BOTH.ZIP", &size), "IN\\BOTH.ZIP");
  EXPECT_EQ(size, 7);
  EXPECT_EQ(Find("later.zip", &size), "SDN\\Later.Zip");
  EXPECT_EQ(size, 1234);
  EXPECT_EQ(Find("MISSING.ZIP"), "");
  EXPECT_EQ(Find("DIR.ZIP"), "");  // directories are no release files
  EXPECT_EQ(Find("OTHER"), "");    // the exact name only
}

TEST_F(FindReleaseFileTest, LongNamesAndTheirOrder) {
  dir_.WriteFile("IN/fsxnet-nodelist-2026-241.zip", "long");
  dir_.WriteFile("SDN/FSXNL241.ZIP", "short in the SDN directory");
  dir_.WriteFile("SDN/Only-Here-Long.Zip", "sdn");
  // This is the name "fsxnet-nothing.zip" would have after a cut to eight characters and the
  // extension. A lookup that shortened names would find it, and the case below expects nothing.
  dir_.WriteFile("IN/FSXNET-N.ZIP", "what DOS would cut the long name to");
  dir_.MakeDir("IN/a-directory-of-a-long-name");
  const struct {
    const char* what;
    string name, long_name, found;
  } cases[] = {
      {"a long File in another case", "FSXNET-NODELIST-2026-241.ZIP", "",
       "IN\\fsxnet-nodelist-2026-241.zip"},
      {"the long name in the inbound before File in the SDN directory",
       "FSXNL241.ZIP", "fsxnet-nodelist-2026-241.zip",
       "IN\\fsxnet-nodelist-2026-241.zip"},
      {"File in the SDN directory when the long name is nowhere",
       "FSXNL241.ZIP", "fsxnet-nodelist-2026-242.zip", "SDN\\FSXNL241.ZIP"},
      {"the long name in the SDN directory", "NONE.ZIP", "only-here-long.zip",
       "SDN\\Only-Here-Long.Zip"},
      {"no 8.3 cut of a long name", "fsxnet-nothing.zip", "", ""},
      {"no directory", "a-directory-of-a-long-name", "", ""},
  };
  // Windows lists the 8.3 names of long ones: there a long name found
  // keeps the spelling asked for.
  for (const auto& c : cases) {
    // Both sides are raised because the spelling returned for a long name differs between
    // platforms. The directory and the name still have to match.
    EXPECT_EQ(ascii::Raised(Find(c.name, nullptr, c.long_name)),
              ascii::Raised(c.found))
        << c.what;
  }
  // File first in the inbound, then the long name.
  dir_.WriteFile("IN/FSXNL241.ZIP", "short in the inbound");
  // The same request gave the long name in the table above. The short file added to the inbound
  // now comes first, so the order within one directory is checked apart from the order of the
  // directories.
  EXPECT_EQ(Find("FSXNL241.ZIP", nullptr, "fsxnet-nodelist-2026-241.zip"),
            "IN\\FSXNL241.ZIP");
}

TEST_F(FindReleaseFileTest, MissingDirectoriesFindNothing) {
  // Neither directory exists, yet the lookup must report a plain miss and not fail in the check
  // for search errors.
  settings_.inbound_dir = Text(dir_.Join("NONE"));
  settings_.sdn_dir = Text(dir_.Join("NONE2"));
  EXPECT_EQ(Find("BOTH.ZIP"), "");
}

TEST_F(FindReleaseFileTest, SearchPathCutAtItsLimitNamesNoOtherFile) {
  // With the name cut by the 79-character limit of a search, the search
  // sees "DEEP\READ" and would find that file.
  // The inbound path is made 74 characters long.
  string deep = "D";
  while (dir_.path().size() + 1 + deep.size() + 10 < 74) deep += "/DDDDDDDD";
  // Fills the path up to exactly 74 characters. With a scratch path of 20, the loop stops at 67,
  // and a slash and six "E" make 74. The loop leaves room for at least one "E" as long as the
  // scratch path has no more than 70 characters.
  deep += "/" + string(74 - dir_.path().size() - 1 - deep.size() - 1, 'E');
  dir_.MakeDir(deep);
  dir_.WriteFile(deep + "/READ", "another file");
  dir_.WriteFile(deep + "/README.ZIP", "the release");
  settings_.inbound_dir = Text(dir_.Join(deep));
  // The 74 characters and the five of "\READ" make 79, so the cut falls right behind "READ". If
  // this sum were off, the test would prove nothing, so it stops here.
  ASSERT_EQ((settings_.inbound_dir + "\\READ").size(), 79u);
  EXPECT_EQ(Find("README.ZIP"), "");
}

TEST(FileCrc32Test, WholeFileAndMissingFile) {
  testing::ScratchDir dir;
  string bytes;
  // 200000 bytes are more than three buffers of 65536, so the checksum has to be carried across
  // several reads and a last, partly filled one.
  for (int i = 0; i < 200000; ++i) bytes.push_back(static_cast<char>(i * 13));
  std::uint32_t crc = 0;
  ASSERT_EQ(FileCrc32(dir.WriteFile("BIG.BIN", bytes), crc), 0);
  EXPECT_EQ(crc, crc32::Of(bytes));
  ASSERT_EQ(FileCrc32(dir.WriteFile("EMPTY.BIN", ""), crc), 0);
  EXPECT_EQ(crc, 0u);
  // A value that is no result of this call: it must still be there after the failed open, which
  // gives DOS error 2, file not found.
  crc = 7;
  EXPECT_EQ(FileCrc32(dir.Join("NONE.BIN"), crc), 2);
  EXPECT_EQ(crc, 7u);
}

}  // namespace
}  // namespace toval::announce
