/*
 * Checks CutAtLastBlank, ExpandSubject and PartSubject, mostly through tables of inputs and exact
 * expected texts. One loop walks each table, and its failure message names the case by label or
 * input. The cut cases are built from byte counts around the 35-byte and 71-byte fields, so a
 * change to kNameField or kSubjectField means reworking them.
 */
#include "support/header_text.h"

#include <gtest/gtest.h>

#include <string>

namespace toval::header_text {
namespace {

TEST(CutAtLastBlankTest, CutsAtAWordsEndWithinTheField) {
  const std::string a34 = std::string(34, 'a');
  const std::string a35 = std::string(35, 'a');
  // "\xc3\xa9" is one UTF-8 character (e with an acute accent).
  const std::string e_acute = "\xc3\xa9";
  struct Case {
    const char* name;
    std::string text;
    bool utf8;
    std::string expected;
  };
  // The long name has blanks at bytes 29 and 33; byte 33 is the last one within the field, so
  // "One" stays and "and" goes. With two leading blanks and no other, a cut at a blank would leave
  // nothing, so the hard cut keeps 2 blanks and 33 letters.
  const Case cases[] = {
      {"fits, kept as given", "All  Sysops ", false, "All  Sysops "},
      {"exactly the field", a35, false, a35},
      {"empty", "", false, ""},
      {"cut at the last blank", "Sysops of the Fidonet Regions One and Two",
       false, "Sysops of the Fidonet Regions One"},
      {"the blank right behind the field", a35 + " more", false, a35},
      {"the last byte of the field a blank", a34 + " more", false, a34},
      {"blanks before the cut removed", "ab   " + a35, false, "ab"},
      {"no blank: hard at the end", a35 + "bcd", false, a35},
      {"only leading blanks: hard", "  " + a35, false, "  " + a34.substr(1)},
      {"hard cut inside a character left before it", a34 + e_acute + "x", true,
       a34},
      {"hard cut after a whole character", std::string(33, 'a') + e_acute + "x",
       true, std::string(33, 'a') + e_acute},
      {"code page 437 bytes are single", a34 + "\x82\x82", false, a34 + "\x82"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CutAtLastBlank(c.text, kNameField, c.utf8), c.expected) << c.name;
  }
}

TEST(ExpandSubjectTest, ReplacesEachEscape) {
  const SubjectFacts facts{"Release 2.1 of the tool", "TOOL21.ZIP", "FSX_GEN",
                           3};
  struct Case {
    const char* tmpl;
    std::string expected;
  };
  // "%%D" pins the reading order: "%%" is taken as a pair first, so the "D" behind it is a plain
  // letter.
  const Case cases[] = {
      {"%D", "Release 2.1 of the tool"},
      {"New in %E: %F", "New in FSX_GEN: TOOL21.ZIP"},
      {"New files (%N)", "New files (3)"},
      {"100%% %D", "100% Release 2.1 of the tool"},
      {"%%D", "%D"},
      {"%X and %d stay", "%X and %d stay"},
      {"ends in %", "ends in %"},
      {"no escapes, Case Kept", "no escapes, Case Kept"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExpandSubject(c.tmpl, facts), c.expected) << c.tmpl;
  }
}

// The count is 2, so a second pass over the expanded text would turn this description into "502
// off".
TEST(ExpandSubjectTest, TextsOfTheFactsAreNotReadAsEscapes) {
  const SubjectFacts facts{"50%N off", "", "", 2};
  EXPECT_EQ(ExpandSubject("%D", facts), "50%N off");
}

TEST(PartSubjectTest, LaterPartsEndInTheirNumberWithinTheField) {
  const std::string words =
      "New files in FSX_GEN and FSX_UTIL and FSX_NET "
      "and the SDN this week (42)";  // 72 bytes
  const std::string x71 = std::string(71, 'x');
  struct Case {
    std::string subject;
    std::size_t part;
    std::string expected;
  };
  // `words` has its last blanks at bytes 62 and 67. " #2" leaves 71 - 3 = 68 bytes, which still
  // allows the cut at 67, while the 69-byte text ending in "weekly" falls back to 62. Without a
  // blank the cut is hard: 68 letters before " #2", 67 before " #10".
  const Case cases[] = {
      {"New files (3)", 1, "New files (3)"},
      {"New files (3)", 2, "New files (3) #2"},
      {"New files (3)", 12, "New files (3) #12"},
      {words, 1, words.substr(0, 67)},
      {words, 2, words.substr(0, 67) + " #2"},
      // The number takes the room of the word before it.
      {words.substr(0, 67) + "ly", 2, words.substr(0, 62) + " #2"},
      {x71, 1, x71},
      {x71, 2, std::string(68, 'x') + " #2"},
      {x71, 10, std::string(67, 'x') + " #10"},
      {std::string(66, 'x') + " #2", 1, std::string(66, 'x') + " #2"},
  };
  for (const Case& c : cases) {
    const std::string subject = PartSubject(c.subject, c.part);
    EXPECT_EQ(subject, c.expected) << c.subject << " part " << c.part;
    EXPECT_LE(subject.size(), kSubjectField);
  }
}

}  // namespace
}  // namespace toval::header_text
