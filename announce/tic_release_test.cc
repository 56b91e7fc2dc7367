/*
 * Checks the three release file functions: which names are accepted, which file a name leads to,
 * and the CRC-32 of whole, empty and absent files. The search tests build inbound and SDN
 * directories under a scratch directory, and Find reduces each result to the part below it, so
 * expectations do not depend on where that directory lies.
 */
#include "announce/tic_release.h"

#include <gtest/gtest.h>

#include <string>

#include "support/crc32.h"
#include "test_support.h"

namespace toval::announce {
namespace {

using std::string;

// Bytes above 127 are accepted, while control characters and spaces are not. An extension may be
// left out, but a dot needs characters on both sides: "NODELIST" passes, "X." and ".ZIP" fail.
TEST(IsReleaseNameTest, OnlyDosNamesWithoutWildcards) {
  const struct {
    const char* name;
    bool ok;
  } cases[] = {
      {"README.ZIP", true},
      {"readme.zip", true},
      {"NODELIST", true},
      {"A.B", true},
      {"NODELIST.Z06", true},
      {"\x80\xb0.ZIP", true},
      {"", false},
      {".", false},
      {"..", false},
      {"LONGNAME1.ZIP", false},
      {"A.ZIPX", false},
      {"A.B.C", false},
      {"../X.ZIP", false},
      {"..\\X.ZIP", false},
      {"/etc/pw", false},
      {"C:X.ZIP", false},
      {"DIR\\X.ZIP", false},
      {"*.ZIP", false},
      {"X?.ZIP", false},
      {"A B.ZIP", false},
      {"A\x01.ZIP", false},
      {"A\x1b[2J", false},
      {".ZIP", false},
      {"X.", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsReleaseName(Text(c.name)), c.ok) << c.name;
  }
}

class FindReleaseFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_.inbound_dir = Text(dir_.MakeDir("IN"));
    settings_.sdn_dir = Text(dir_.MakeDir("SDN"));
  }

  // The path found below the scratch directory, or "" when none is.
  string Find(const string& name, std::int32_t* size = nullptr) {
    // Every case reads the directories afresh.
    platform::DirEntry entry;
    Text path;
    if (!FindReleaseFile(settings_, Text(name), entry, path)) return "";
    if (size != nullptr) *size = entry.size;
    // The extra 1 skips the separator after the scratch path, leaving for example "IN\BOTH.ZIP".
    return path.str().substr(dir_.path().size() + 1);
  }

  testing::ScratchDir dir_;
  Settings settings_;
};

TEST_F(FindReleaseFileTest, InboundFirstThenSdnAnyCase) {
  // The two contents differ in length, 7 and 13 bytes, so the size also tells which copy was
  // found.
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

TEST_F(FindReleaseFileTest, MissingDirectoriesFindNothing) {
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
  // Each turn of the loop adds nine characters; the E's fill the rest up to 74. "\READ" then ends
  // at exactly 79, while "\README.ZIP" would need 85 and loses its last six characters.
  deep += "/" + string(74 - dir_.path().size() - 1 - deep.size() - 1, 'E');
  dir_.MakeDir(deep);
  // This file must exist: it is what the cut search finds, and only the comparison with the full
  // name turns it down.
  dir_.WriteFile(deep + "/READ", "another file");
  dir_.WriteFile(deep + "/README.ZIP", "the release");
  settings_.inbound_dir = Text(dir_.Join(deep));
  ASSERT_EQ((settings_.inbound_dir + "\\READ").size(), 79u);
  EXPECT_EQ(Find("README.ZIP"), "");
}

TEST(FileCrc32Test, WholeFileAndMissingFile) {
  testing::ScratchDir dir;
  string bytes;
  // 200000 bytes are more than three 64 KiB buffers, so the checksum has to carry over from one
  // read to the next and end with a partly filled buffer.
  for (int i = 0; i < 200000; ++i) bytes.push_back(static_cast<char>(i * 13));
  std::uint32_t crc = 0;
  ASSERT_EQ(FileCrc32(dir.WriteFile("BIG.BIN", bytes), crc), 0);
  EXPECT_EQ(crc, crc32::Of(bytes));
  ASSERT_EQ(FileCrc32(dir.WriteFile("EMPTY.BIN", ""), crc), 0);
  EXPECT_EQ(crc, 0u);
  // A marker value, to show that a failed open (DOS error 2, file not found) leaves the caller's
  // crc alone.
  crc = 7;
  EXPECT_EQ(FileCrc32(dir.Join("NONE.BIN"), crc), 2);
  EXPECT_EQ(crc, 7u);
}

}  // namespace
}  // namespace toval::announce
