/*
 * Checks how the To and From names and the subject are chosen and cut to their 35 and 71 bytes.
 * Tables of cases put the given text into fresh Settings and compare the exact bytes, as the rules
 * differ at the edges: a blank, a NUL or a UTF-8 character at the cut. The table of subjects goes
 * from listing and text through SubjectFactsOf to ShapedSubject; the last test hands in its own
 * facts and a fallback template, as a digest does.
 */
#include "fidonet/header_fields.h"

#include <gtest/gtest.h>

#include <string>

namespace toval::fidonet {
namespace {

using std::string;

// Gives the SYSOP name and nothing else; a test that wants a given name or subject must set both
// its flag and its text.
Settings SysopSettings() {
  Settings s;
  s.sysop_name = "JOE SYSOP";
  return s;
}

TEST(ShapedNamesTest, DefaultsAreTheOldFields) {
  Settings s = SysopSettings();
  EXPECT_EQ(ShapedTo(s, false).view(), "All");
  EXPECT_EQ(ShapedFrom(s, false).view(), "Joe Sysop");
  // Without FROMNAME a long SYSOP name keeps its hard cut, blanks or not.
  s.sysop_name = "JOHANNES MARIA VON UND ZU HOHENSTEIN BURG";
  // The 35 bytes reach into "Hohenstein"; a cut at the last blank would have ended at "Zu".
  EXPECT_EQ(ShapedFrom(s, false).view(), "Johannes Maria Von Und Zu Hohenstei");
}

TEST(ShapedNamesTest, GivenNamesAsWrittenAndCutAtTheLastBlank) {
  const string a35(35, 'a');
  struct Case {
    const char* name;
    string given;
    bool utf8;
    string expected;
  };
  // The first 35 bytes of "... One and Two" end in the "a" of "and", so the cut goes back to the
  // blank after "One". The length 33 keeps the bytes behind the NUL in the string. The UTF-8
  // character takes bytes 35 and 36, so it is dropped whole and 34 bytes stay.
  const Case cases[] = {
      {"no change of case", "ALL sysops", false, "ALL sysops"},
      {"fits with its blanks", "All  Sysops ", false, "All  Sysops "},
      {"cut at the last blank", "Sysops of the Fidonet Regions One and Two",
       false, "Sysops of the Fidonet Regions One"},
      {"blanks before the cut removed", "Sysops of the Fidonet Regions    Two",
       false, "Sysops of the Fidonet Regions"},
      {"no blank: hard", a35 + "bcd", false, a35},
      {"a NUL is a blank the cut may use",
       string("Sysops of the Fidonet Regions\0One", 33) + "andTwo", false,
       "Sysops of the Fidonet Regions"},
      {"UTF-8: not inside a character", string(34, 'a') + "\xc3\xa9", true,
       string(34, 'a')},
  };
  for (const Case& c : cases) {
    Settings s = SysopSettings();
    s.have_to_name = s.have_from_name = true;
    s.to_name = c.given;
    s.from_name = c.given;
    EXPECT_EQ(ShapedTo(s, c.utf8).view(), c.expected) << c.name;
    EXPECT_EQ(ShapedFrom(s, c.utf8).view(), c.expected) << c.name;
  }
}

TEST(SubjectFactsOfTest, TheReleasesFactsAndTheDescriptionFileWithoutAFile) {
  FileListing listing;
  listing.file_echo = "FSX_GEN";
  listing.description_file = "TOOL21.TIC";
  AnnouncementText text;
  text.lines[0] = "Release 2.1";
  header_text::SubjectFacts facts = SubjectFactsOf(listing, text);
  EXPECT_EQ(facts.description, "Release 2.1");
  EXPECT_EQ(facts.first_file, "TOOL21.TIC");
  EXPECT_EQ(facts.file_echo, "FSX_GEN");
  EXPECT_EQ(facts.count, 1u);
  // The choice between the two names is made at the call, so the facts are taken anew for the
  // listing that now has a file.
  listing.first_file = "tool21.zip";
  EXPECT_EQ(SubjectFactsOf(listing, text).first_file, "tool21.zip");
}

TEST(ShapedSubjectTest, TemplatesAndCuts) {
  const string long_words =
      "MEGAPACK 3.01 - The complete collection of utilities for the "
      "discerning sysop";  // 78 bytes
  const string no_blank(80, 'x');
  // 70 bytes, then two-byte characters, the first across the 71st byte.
  const string utf8_line = string(70, 'a') + "\xc3\xa9\xc3\xa9";
  struct Case {
    const char* name;
    bool have_subject;
    string tmpl;
    string description;
    bool utf8;
    string expected;
  };
  // "New: " and the 71 bytes of %D make 76; the first 71 end inside "discerning", so the result
  // ends at "the". %D alone is 71 bytes and fits without a second cut. For "ab%D", %D is first
  // backed off from 71 to 70 bytes, and the 72 bytes then lose one "a" to the hard cut.
  const Case cases[] = {
      // Without SUBJECT: the description's subject, cut hard as ever.
      {"default", false, "", "Games 1.0", false, "Games 1.0"},
      {"default cut hard, not at a blank", false, "", long_words, false,
       long_words.substr(0, 71)},
      {"every escape", true, "%D|%F|%E|%N|%%|%X", "Games 1.0", false,
       "Games 1.0|GAMES.ZIP|FSX_GEN|1|%|%X"},
      {"as written", true, "new in %E: %F", "Games", false,
       "new in FSX_GEN: GAMES.ZIP"},
      {"%D cut as the old subject, the result at a blank", true, "New: %D",
       long_words, false,
       "New: MEGAPACK 3.01 - The complete collection of utilities for the"},
      {"%D alone is the old subject", true, "%D", long_words, false,
       long_words.substr(0, 71)},
      {"no blank: hard at 71", true, "%D", no_blank, false, string(71, 'x')},
      {"trailing blanks of a fitting result kept", true, "%F  ", "", false,
       "GAMES.ZIP  "},
      {"a NUL from the description is a blank", true, "%D",
       string("Games\0Pack", 10), false, "Games Pack"},
      {"UTF-8 %D not cut inside a character", true, "%D", utf8_line, true,
       string(70, 'a')},
      {"UTF-8 result not cut inside a character", true, "ab%D", utf8_line, true,
       "ab" + string(69, 'a')},
  };
  FileListing listing;
  listing.file_echo = "FSX_GEN";
  listing.first_file = "GAMES.ZIP";
  for (const Case& c : cases) {
    Settings s = SysopSettings();
    s.have_subject = c.have_subject;
    s.subject_template = c.tmpl;
    AnnouncementText text;
    text.lines[0] = c.description;
    text.utf8 = c.utf8;
    EXPECT_EQ(ShapedSubject(s, SubjectFactsOf(listing, text), c.utf8).str(),
              c.expected)
        << c.name;
  }
}

TEST(ShapedSubjectTest, ADigestsFallbackTemplateOnlyWithoutSubject) {
  Settings s = SysopSettings();
  header_text::SubjectFacts facts{"Games", "GAMES.ZIP", "FSX_GEN", 12};
  EXPECT_EQ(ShapedSubject(s, facts, false, header_text::kDigestSubject).str(),
            "New files (12)");
  // The same fallback is passed again, but the sysop's own template now takes its place.
  s.have_subject = true;
  s.subject_template = "%N new in %E";
  EXPECT_EQ(ShapedSubject(s, facts, false, header_text::kDigestSubject).str(),
            "12 new in FSX_GEN");
}

}  // namespace
}  // namespace toval::fidonet
