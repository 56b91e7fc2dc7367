/*
 * Checks the minute estimates, the fixed width of a row and which files of the two directories get
 * one. The first two are plain tables of cases. The directory tests write files into a scratch
 * directory, point the settings at its IN and SDN parts and compare the names that come back in
 * row order, so both the choice of files and their order are checked.
 */
#include "announce/file_listing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace toval::announce {
namespace {

using std::string;

// 1000000 bytes at 112.95 characters per second take 8853.5 seconds, which is 147.56 minutes.
TEST(DownloadMinutesTest, ThreeEstimates) {
  struct Case {
    std::int32_t size;
    const char *at1200, *at2400, *at9600;
  } cases[] = {
      {0, "0.00", "0.00", "0.00"},
      {1024, "0.15", "0.07", "0.02"},
      {1000000, "147.56", "73.14", "17.63"},
      {10000000, "1475.58", "731.41", "176.34"},
  };
  for (const Case& c : cases) {
    const DownloadTimes times = DownloadMinutes(c.size);
    EXPECT_EQ(times.at1200.view(), c.at1200) << c.size;
    EXPECT_EQ(times.at2400.view(), c.at2400) << c.size;
    EXPECT_EQ(times.at9600.view(), c.at9600) << c.size;
  }
}

TEST(ListingRowTest, FixedColumns) {
  struct Case {
    const char* name;
    std::int32_t size;
    const char* row;
  } cases[] = {
      {"GAMES.SDN", 1024,
       "GAMES.SDN      1024    Bytes      0.15       0.07       0.02       "},
      {"A.SDN", 0,
       "A.SDN          0       Bytes      0.00       0.00       0.00       "},
      {"BIGFILE.SDN", 10000000,
       "BIGFILE.SDN    1000000 Bytes      1475.58    731.41     176.34     "},
  };
  for (const Case& c : cases) {
    const Text row = ListingRow(c.name, c.size);
    // The fields add up to 15 + 7 + 12 + 3 * 11 = 67. A size of eight digits is cut to the seven
    // of its field, so 10000000 shows as 1000000 while the minutes still come from the full size.
    EXPECT_EQ(row.size(), 67u);
    EXPECT_EQ(row.view(), c.row);
  }
}

// gtest builds a new fixture for each test, so no files or rows carry over from one to the next.
class BuildFileListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    inbound_ = dir_.MakeDir("IN");
    sdn_ = dir_.MakeDir("SDN");
    state_.settings.inbound_dir = Text(inbound_);
    state_.settings.sdn_dir = Text(sdn_);
  }

  // The names in the rows, in row order.
  std::vector<string> Names(const char* pattern_source) {
    ClearListing(state_.listing);
    BuildFileListing(state_.settings, state_.listings, pattern_source,
                     state_.listing);
    std::vector<string> names;
    for (int row = 1; row <= state_.listing.row_count; ++row) {
      const string text(state_.listing.rows[row].view());
      EXPECT_EQ(text.size(), 67u);
      // The name field is padded with blanks to 15, so the first blank ends the name.
      names.push_back(text.substr(0, text.find(' ')));
    }
    return names;
  }

  testing::ScratchDir dir_;
  string inbound_, sdn_;
  RunState state_;
};

// GAMES.SDN searches for GAM*.SDN. GA.SDN is too short for that stem, GAMES.ZIP has another
// extension, and the directory GAMDIR.SDN is kept out by the attribute mask.
TEST_F(BuildFileListingTest, BothDirectoriesInboundFirst) {
  dir_.WriteFile("IN/GAMES.SDN", string(1024, 'x'));
  dir_.WriteFile("IN/GAMXX.SDN", "");
  dir_.WriteFile("IN/GAMES.ZIP", "");
  dir_.WriteFile("IN/GA.SDN", "");
  dir_.WriteFile("IN/OTHER.SDN", "");
  dir_.MakeDir("IN/GAMDIR.SDN");
  dir_.WriteFile("SDN/GAMZZ.SDN", "");
  EXPECT_EQ(Names("GAMES.SDN"),
            (std::vector<string>{"GAMES.SDN", "GAMXX.SDN", "GAMZZ.SDN"}));
  EXPECT_EQ(
      state_.listing.rows[1].view(),
      "GAMES.SDN      1024    Bytes      0.15       0.07       0.02       ");
  EXPECT_EQ(state_.listing.file_echo, "SDN");
  EXPECT_EQ(state_.listing.first_file, "GAMES.SDN");
  EXPECT_EQ(state_.listing.bytes, 1024);
}

TEST_F(BuildFileListingTest, ReadOnlyFilesAreListed) {
  const string path = dir_.WriteFile("IN/GAMES.SDN", "");
  std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::group_read);
  EXPECT_EQ(Names("GAMES.SDN"), (std::vector<string>{"GAMES.SDN"}));
}

// A name of three characters gets no wildcard, so ABCD.SDN stays out.
TEST_F(BuildFileListingTest, ShortNameMatchesItselfOnly) {
  dir_.WriteFile("IN/ABC.SDN", "");
  dir_.WriteFile("IN/ABCD.SDN", "");
  dir_.WriteFile("SDN/ABC.SDN", "");
  EXPECT_EQ(Names("ABC.SDN"), (std::vector<string>{"ABC.SDN", "ABC.SDN"}));
}

// Nothing removes duplicates between the two searches.
TEST_F(BuildFileListingTest, SameDirectoryTwiceListsEveryFileTwice) {
  state_.settings.sdn_dir = Text(inbound_);
  dir_.WriteFile("IN/GAMES.SDN", "");
  EXPECT_EQ(Names("GAMES.SDN"),
            (std::vector<string>{"GAMES.SDN", "GAMES.SDN"}));
}

TEST_F(BuildFileListingTest, AtMostTenRowsFirstFoundFirst) {
  for (char c = 'A'; c <= 'H'; ++c)
    dir_.WriteFile(string("IN/GAM") + c + ".SDN", "");
  for (char c = 'A'; c <= 'D'; ++c)
    dir_.WriteFile(string("SDN/GAM") + c + ".SDN", "");
  const std::vector<string> names = Names("GAMES.SDN");
  // Eight rows come from IN, which leaves two for SDN: GAMA and GAMB.
  ASSERT_EQ(names.size(), 10u);
  EXPECT_EQ(names[0], "GAMA.SDN");
  EXPECT_EQ(names[7], "GAMH.SDN");
  EXPECT_EQ(names[9], "GAMB.SDN");
  EXPECT_EQ(state_.listing.row_count, 10);
}

TEST_F(BuildFileListingTest, MissingDirectoriesGiveNoRows) {
  state_.settings.inbound_dir = Text(dir_.Join("NOWHERE"));
  dir_.WriteFile("SDN/GAMES.SDN", "");
  // A missing inbound directory gives no rows and does not stop the search of the second.
  EXPECT_EQ(Names("GAMES.SDN"), (std::vector<string>{"GAMES.SDN"}));
  EXPECT_EQ(state_.listing.first_file, "GAMES.SDN");
  state_.settings.sdn_dir = "";
  EXPECT_TRUE(Names("GAMES.SDN").empty());
  EXPECT_EQ(state_.listing.first_file, "");
  EXPECT_EQ(state_.listing.bytes, 0);
}

}  // namespace
}  // namespace toval::announce
