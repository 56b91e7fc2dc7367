/*
 * Checks the name's digits for fixed moments, and only its shape for the current one, whose digits
 * no test can know.
 */
#include "fidonet/packet_name.h"

#include <gtest/gtest.h>

#include <string>

namespace toval::fidonet {
namespace {

using std::string;

TEST(PacketNameFormatTest, TwoDigitsEach) {
  struct Case {
    platform::DosDate date;
    platform::DosTime time;
    const char* expected;
  } cases[] = {
      {{1989, 7, 6}, {14, 5, 9}, "06140509.PKT"},
      {{2000, 1, 1}, {0, 0, 0}, "01000000.PKT"},
      {{2024, 12, 31}, {23, 59, 59}, "31235959.PKT"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PacketNameFormat(c.date, c.time).view(), c.expected);
  }
}

TEST(PacketFileNameTest, DigitsAndExtension) {
  const string name(PacketFileName().view());
  ASSERT_EQ(name.size(), 12u);
  // Index 8 is the first byte that is no digit, so eight digits stand before the dot.
  EXPECT_EQ(name.find_first_not_of("0123456789"), 8u);
  EXPECT_EQ(name.substr(8), ".PKT");
}

}  // namespace
}  // namespace toval::fidonet
