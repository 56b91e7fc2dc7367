/*
 * Checks case conversion, comparison without case and hexadecimal digits, mostly with tables that
 * set the ends of each range beside the bytes just outside it.
 */
#include "support/ascii.h"

#include <gtest/gtest.h>

namespace toval::ascii {
namespace {

// The bytes next to the letters, and letters of other code pages, keep
// their one case.
TEST(AsciiTest, OnlyTheAsciiLettersHaveTwoCases) {
  // "@" and "[" enclose the capitals, "`" and "{" the small letters, so a bound that is off by one
  // fails here. The bytes 0xE4 and 0xC4 lie 0x20 apart like the two cases of a letter, yet must
  // not be paired.
  const struct {
    char c;
    char upper;
    char lower;
  } cases[] = {
      {'a', 'A', 'a'},    {'z', 'Z', 'z'},          {'A', 'A', 'a'},
      {'Z', 'Z', 'z'},    {'@', '@', '@'},          {'[', '[', '['},
      {'`', '`', '`'},    {'{', '{', '{'},          {'5', '5', '5'},
      {'\0', '\0', '\0'}, {'\xe4', '\xe4', '\xe4'}, {'\xc4', '\xc4', '\xc4'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Upper(c.c), c.upper) << int(c.c);
    EXPECT_EQ(Lower(c.c), c.lower) << int(c.c);
    EXPECT_EQ(IsLetter(c.c), c.upper != c.lower) << int(c.c);
  }
  EXPECT_EQ(Raised("Readme.Sda \xe4"), "README.SDA \xe4");
}

TEST(AsciiTest, SameIgnoringCase) {
  EXPECT_TRUE(SameIgnoringCase("Toval.Cfg", "TOVAL.CFG"));
  EXPECT_TRUE(SameIgnoringCase("", ""));
  EXPECT_FALSE(SameIgnoringCase("TOVAL.CFG", "TOVAL.CF"));
  EXPECT_FALSE(SameIgnoringCase("@", "`"));  // 0x20 apart, but no letters
  EXPECT_FALSE(SameIgnoringCase("\xe4", "\xc4"));
}

TEST(AsciiTest, HexDigitValue) {
  // "/" and ":" enclose the digits; "@", "G", "`" and "g" enclose the letters of both cases.
  const struct {
    char c;
    int value;
  } cases[] = {
      {'0', 0},  {'9', 9},  {'A', 10}, {'F', 15}, {'a', 10},
      {'f', 15}, {'/', -1}, {':', -1}, {'@', -1}, {'G', -1},
      {'`', -1}, {'g', -1}, {' ', -1}, {'x', -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HexDigitValue(c.c), c.value) << c.c;
  }
}

}  // namespace
}  // namespace toval::ascii
