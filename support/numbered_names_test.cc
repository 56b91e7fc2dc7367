#include "support/numbered_names.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace toval::numbered_names {
namespace {

using Names = std::vector<std::string>;

struct ScanCase {
  Names names;
  std::int16_t highest;
  Names highest_names;
};

// Each name as the system's directory buffer holds it: behind a header
// (here bytes that read as digits, which no stem may take for its own).
NumberScan ScannedAfterHeader(const Names& names) {
  NumberScan scan({"*.MSG"});
  for (const std::string& name : names) {
    const std::string record = "99999999" + name;
    scan.TakeAfterHeader(std::string_view(record).substr(8));
  }
  return scan;
}

TEST(NumberScanTest, HighestNumberAndItsNames) {
  const ScanCase cases[] = {
      {{}, 0, {}},
      {{"1.MSG", "3.MSG", "2.MSG"}, 3, {"3.MSG"}},
      {{"7.msg", "007.Msg", "5.MSG"}, 7, {"7.msg", "007.Msg"}},
      {{"12345678.MSG"}, 24910, {"12345678.MSG"}},  // low 16 bits
      {{"99999999.MSG", "4.MSG"}, 4, {"4.MSG"}},    // 57599: negative
      {{"40000.MSG", "32767.MSG"}, 32767, {"32767.MSG"}},
      {{"65537.MSG"}, 1, {"65537.MSG"}},
      // A name below the highest found so far, one equal to it, and ones
      // above it in digits that wrap round to it or below it.
      {{"3.MSG", "1.MSG", "0003.MSG", "2.MSG"}, 3, {"3.MSG", "0003.MSG"}},
      {{"32767.MSG", "65535.MSG", "98303.MSG"},
       32767,
       {"32767.MSG", "98303.MSG"}},
      {{"10.MSG", "65546.MSG", "65545.MSG"}, 10, {"10.MSG", "65546.MSG"}},
      {{"5000.MSG", "70000.MSG", "4999.MSG", "05001.MSG"}, 5001, {"05001.MSG"}},
      {{"0.MSG", "00000000.MSG", "65536.MSG"}, 0, {}},
      // No DOS name, so no search finds it.
      {{"123456789.MSG", ".MSG", "1 2.MSG"}, 0, {}},
      // Bytes beside the digits, and names that only look numbered.
      {{"/1.MSG", "1:.MSG", "1\xB1.MSG", "\xB1.MSG"}, 0, {}},
      {{"1.MS", "1.MSGX", "1MSG", "1.M5G", "12.TXT"}, 0, {}},
      // Other forms TextInt reads.
      {{"$A.MSG", "9.MSG"}, 10, {"$A.MSG"}},
      {{"12A.MSG", "-5.MSG", "README.MSG"}, 0, {}},
  };
  for (const ScanCase& c : cases) {
    const std::string first = c.names.empty() ? "" : c.names.front();
    NumberScan scan({"*.MSG"});
    for (const std::string& name : c.names) scan.Take(name);
    EXPECT_EQ(scan.highest(), c.highest) << first;
    EXPECT_EQ(scan.highest_names(), c.highest_names) << first;
    const NumberScan after_header = ScannedAfterHeader(c.names);
    EXPECT_EQ(after_header.highest(), c.highest) << first;
    EXPECT_EQ(after_header.highest_names(), c.highest_names) << first;
  }
}

// Every stem of one to eight digits reads as NumberOf reads it.
TEST(NumberScanTest, EveryDigitCountReadsAsNumberOf) {
  for (const std::string stem :
       {"5", "10", "909", "1009", "08765", "432101", "7654321", "23456789",
        "00000001", "19999999"}) {
    const std::string name = stem + ".MSG";
    const std::int16_t number = NumberOf(name);
    const NumberScan scan = ScannedAfterHeader({name});
    EXPECT_EQ(scan.highest(), number > 0 ? number : 0) << name;
  }
}

TEST(NumberScanTest, OtherPatternsTakeTheirNames) {
  NumberScan scan({"*.MSG", "TOVAL$??.TMP", "*.*"});
  for (const char* name :
       {"3.MSG", "TOVAL$01.TMP", "toval$2.tmp", "A.TXT", "long name.txt"}) {
    scan.Take(name);
  }
  EXPECT_EQ(scan.highest(), 3);
  using Taken = std::vector<std::pair<std::size_t, std::string>>;
  EXPECT_EQ(scan.others(),
            (Taken{{1, "TOVAL$01.TMP"}, {1, "toval$2.tmp"}, {2, "A.TXT"}}));
}

// A first pattern of another form numbers the names it matches alone.
TEST(NumberScanTest, APatternWithABeginningTakesOnlyItsNames) {
  NumberScan scan({"1*.MSG"});
  for (const char* name : {"12.MSG", "9.MSG", "100.TXT"}) scan.Take(name);
  EXPECT_EQ(scan.highest(), 12);
  EXPECT_EQ(scan.highest_names(), Names{"12.MSG"});
}

}  // namespace
}  // namespace toval::numbered_names
