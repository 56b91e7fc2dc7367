#include "config/config_review.h"

#include <gtest/gtest.h>

#include <string>

#include "config/config_keywords.h"

namespace toval::config {
namespace {

// The line --check prints for a configuration line read as line 7.
std::string Reviewed(const std::string& line) {
  Settings settings;
  return ReviewLine(7, ApplyConfigLine(settings, Text(line)));
}

TEST(ReviewLineTest, ShowsTheValueOrWhyTheLineWasIgnored) {
  const std::string k90 = std::string(90, 'x');
  struct Case {
    std::string line;
    std::string shown;  // behind the indent and "Line 7: "
  };
  const Case cases[] = {
      // Texts quoted as cut and converted, blanks kept; numbers as read.
      {"SYSOP Ada  Lovelace Byron", "SYSOP = \"Ada  Lovelace\""},
      {"origin The BBS ; 555 ", "ORIGIN = \"The BBS ; 555 \""},
      {"LOGFILE /var/log/" + k90,
       "LOGFILE = \"" + ("/var/log/" + k90).substr(0, 80) + "\""},
      {"AREANAME sdn_files", "AREANAME = \"SDN_FILES\""},
      {"AREANAME", "AREANAME = \"\""},
      {"NET $AA", "NET = 170"},
      {"NODE 65535", "NODE = -1"},
      {"PACKET ; packets", "PACKET is set"},
      {"KLUDGES", "KLUDGES is set"},
      // A link's password never shows, nor a lone word that may be one.
      {"TICLINK 2:170/2 Sesame", "TICLINK = \"2:170/2 ********\""},
      {"TICLINK 2:170/2  two words", "TICLINK = \"2:170/2 ********\""},
      {"TICLINK Sesame", "TICLINK = \"********\""},
      {"TICLINK 2:170/2", "TICLINK = \"2:170/2\""},
      {"TICLINK", "TICLINK = \"\""},
      {"TICAREA fsx_*", "TICAREA = \"fsx_*\""},
      // Header texts as given, case kept; a route with its directory or
      // without; a tag longer than an area's shown whole for the check.
      {"TONAME  All  Sysops ", "TONAME = \"All  Sysops \""},
      {"SUBJECT New: %D", "SUBJECT = \"New: %D\""},
      {"ROUTE FSX_* FSX_ANN", "ROUTE FSX_* -> FSX_ANN"},
      {"ROUTE fsx_* fsx_ann  /var/spool/fsx",
       "ROUTE fsx_* -> fsx_ann in /var/spool/fsx"},
      {"ROUTE * " + std::string(40, 'T'), "ROUTE * -> " + std::string(40, 'T')},
      {"EXCLUDE PRIV*", "EXCLUDE PRIV*"},
      {"DIGEST", "DIGEST is set"},
      {"MAXMSGSIZE 8000", "MAXMSGSIZE = 8000"},
      {"HOLD 24", "HOLD = 24"},
      // One warning for each line a run ignores, or reads as 0.
      {"NET 170 ", "Warning: NET \"170 \" is no number, 0 taken"},
      {"ZONE", "Warning: ZONE \"\" is no number, 0 taken"},
      {"NET\t170", "Warning: a tab beside NET, line ignored (use blanks)"},
      {"PACKET   ", "PACKET is set"},
      {"NET   ", "Warning: blanks behind NET, line ignored"},
      {"PAKCET", "Warning: \"PAKCET\" is no keyword, line ignored"},
      {"Sysop: Ada", "Warning: \"Sysop:\" is no keyword, line ignored"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Reviewed(c.line), "       Line 7: " + c.shown) << c.line;
  }
}

TEST(ReviewLineTest, BlankAndCommentLinesShowNothing) {
  for (const char* line : {"", "   ", "; NET 170", ";NET 170"}) {
    EXPECT_EQ(Reviewed(line), "") << line;
  }
}

}  // namespace
}  // namespace toval::config
