#include "support/dir_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "support/dos_name.h"

namespace toval::dir_listing {
namespace {

using Names = std::vector<std::string>;

// The names `pattern` matches, sorted: the walk's order is no answer.
Names Matches(const Listing& listing, std::string_view pattern) {
  Names found;
  listing.ForEachMatch(
      pattern, [&](std::string_view name) { found.emplace_back(name); });
  std::sort(found.begin(), found.end());
  return found;
}

std::string Listed(const Names& names) {
  std::string bytes;
  for (const std::string& name : names) AppendListedName(bytes, name);
  return bytes;
}

// The first questions walk the names, later ones use the index: every
// question gives the same answer either way, and a name added before the
// index is built is listed once and found after it.
TEST(ListingTest, AnswersAlikeBeforeAndAfterTheIndex) {
  Listing listing("", Listed({"7.MSG", "007.msg", "README.TXT", "readme.zip",
                              "LONG NAME.MSG", "12.MSGX", "ab.ms", "9.MSG"}));
  listing.Add("10.MSG", false);
  listing.Add("10.MSG", false);
  listing.Add("9.msg", true);  // 9.MSG holds the name in another case
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(Matches(listing, "*.MSG"),
              (Names{"007.msg", "10.MSG", "7.MSG", "9.MSG"}));
    EXPECT_EQ(Matches(listing, "README.*"),
              (Names{"README.TXT", "readme.zip"}));
    EXPECT_EQ(Matches(listing, "*.MS?"),
              (Names{"007.msg", "10.MSG", "7.MSG", "9.MSG", "ab.ms"}));
    EXPECT_EQ(listing.FirstIgnoringCase("readme.txt",
                                        [](std::string_view) { return true; }),
              "README.TXT");
  }
  listing.Add("10.msg", false);  // indexed now: another spelling is listed
  EXPECT_EQ(Matches(listing, "10.MSG"), (Names{"10.MSG", "10.msg"}));
}

// The prepared test of a search agrees with the name rule and the matcher
// for every pair of these patterns and names.
TEST(NameMatcherTest, AgreesWithNameRuleAndMatcher) {
  const char* patterns[] = {"*.MSG",  "*.ms",   "*.",           "*",
                            "??.MSG", "*A.MSG", "*.M?G",        "X*.MSG",
                            "*.*",    "12.MSG", "????????.MSG", "*.MSG.",
                            ".MSG",   "*.\r",   "*.A+"};
  const char* names[] = {
      "12.MSG",       "12.msg",  "A.B.MSG", ".MSG",  "123456789.MSG",
      "12345678.MSG", "12.MSGX", "A+B.MSG", "12.MS", "12",
      "X1.MSG",       "A B.MSG", ".",       "..",    "",
      "12.M G",       "A.\r",    "A.a+"};
  for (const char* pattern : patterns) {
    const NameMatcher matcher(pattern);
    for (const char* name : names) {
      EXPECT_EQ(
          matcher.Matches(name),
          dos_name::IsDosName(name) && dos_name::MatchesPattern(pattern, name))
          << pattern << " against " << name;
    }
  }
}

// A name longer than 255 bytes (as a wide system name can be in UTF-8)
// keeps its whole length, and the walk goes on behind it.
// Few endings of letters are compared at once, others one by one: every
// set keeps the names of its endings in any case and no other.
TEST(KeptEndingsTest, KeepsTheNamesOfItsEndingsAlone) {
  struct Case {
    std::vector<std::string> endings;
    Names kept, dropped;
  };
  const Case cases[] = {
      {{".SDA"},
       {"A.SDA", "b.sda", "C.sDa", ".SDA"},
       {"SDA", "A.SDN", "A.SDAX"}},
      {{".SDA", ".sdn"}, {"A.SDA", "B.SDN", "c.sdn"}, {"D.TIC", "A.SD", "SDN"}},
      {{".SDA", ".SDN", ".TIC", ".ZIP"},
       {"A.ZIP", "B.TIC", "C.SDA", "D.sdn"},
       {"E.ARJ", "F.ZIPX"}},
      {{".SDA", ".SDN", ".TIC", ".ZIP", ".ARJ"},
       {"A.ARJ", "B.SDA", "c.zip"},
       {"D.LZH", "E.ARJ1"}},
      // An ending with a digit has other case bits than one of letters.
      {{".SDA", ".MO4"}, {"A.MO4", "b.mo4", "C.SDA"}, {"D.MO5", "E.MOD"}},
      {{".SDA", ".Z"}, {"A.Z", "b.z", "C.SDA"}, {"D.ZZ", "E.SDAZ"}},
      {{".Z", ".SDA"}, {"A.Z", "C.SDA"}, {"D.ZZ", "E.SDN"}},
      {{"$$"}, {"A$$", "$$"}, {"$", "A.SDA"}},
  };
  for (const Case& c : cases) {
    KeptEndings kept;
    for (const std::string& ending : c.endings) kept.Add(ending);
    for (const std::string& name : c.kept) {
      EXPECT_TRUE(kept.Keeps(name)) << c.endings.back() << " " << name;
    }
    for (const std::string& name : c.dropped) {
      EXPECT_FALSE(kept.Keeps(name)) << c.endings.back() << " " << name;
    }
  }
}

TEST(ListingTest, LongNamesKeepTheirLength) {
  const std::string long_name = std::string(300, 'x') + ".MSG";
  Listing listing("", Listed({"1.MSG", long_name, "2.MSG"}));
  const auto any = [](std::string_view) { return true; };
  EXPECT_EQ(listing.FirstIgnoringCase(long_name, any), long_name);
  EXPECT_EQ(Matches(listing, "*.MSG"), (Names{"1.MSG", "2.MSG"}));
}

}  // namespace
}  // namespace toval::dir_listing
