#include "config/config_keywords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace toval::config {
namespace {

// Every field that differs from its starting value, in a fixed order, text
// values quoted so that trailing blanks show.
std::string Describe(const Settings& s) {
  std::string out;
  auto text = [&out](const char* name, const ShortText<80>& value) {
    if (!value.empty()) out += std::string(name) + "='" + value.str() + "' ";
  };
  auto number = [&out](const char* name, std::int16_t value) {
    if (value != 0) out += std::string(name) + "=" + std::to_string(value) + " ";
  };
  auto flag = [&out](const char* name, bool value) {
    if (value) out += std::string(name) + " ";
  };
  text("SysopName", s.SysopName);
  number("Net", s.Net);
  number("Node", s.Node);
  number("NextNet", s.NextNet);
  number("NextNode", s.NextNode);
  text("OutputDir", s.OutputDir);
  text("LogFile", s.LogFile);
  text("AreaLine", s.AreaLine);
  text("Origin", s.Origin);
  text("InboundDir", s.InboundDir);
  text("SdnDir", s.SdnDir);
  flag("PacketMode", s.PacketMode);
  flag("HaveArea", s.HaveArea);
  flag("HaveOrigin", s.HaveOrigin);
  number("Zone", s.Zone);
  flag("HaveZone", s.HaveZone);
  flag("Kludges", s.Kludges);
  flag("LowerCase", s.LowerCase);
  flag("Tic", s.Tic);
  if (!out.empty()) out.pop_back();
  return out;
}

struct LineCase {
  const char* name;
  std::vector<std::string> lines;
  std::string expected;  // Describe() of the settings afterwards
};

class ApplyConfigLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(ApplyConfigLineTest, StoresTheValueItsKeywordNames) {
  Settings settings;
  for (const std::string& line : GetParam().lines) {
    ApplyConfigLine(settings, Text(line));
  }
  EXPECT_EQ(Describe(settings), GetParam().expected);
}

const std::string k100 = std::string(50, 'a') + std::string(50, 'b');
const std::string k80 = std::string(50, 'a') + std::string(30, 'b');

INSTANTIATE_TEST_SUITE_P(
    Keywords, ApplyConfigLineTest,
    ::testing::Values(
        // One row per keyword with its value form.
        LineCase{"Sysop", {"SYSOP John Doe"}, "SysopName='John Doe'"},
        LineCase{"Net", {"NET 170"}, "Net=170"},
        LineCase{"Node", {"NODE 5"}, "Node=5"},
        LineCase{"NextNet", {"NEXTNET 396"}, "NextNet=396"},
        LineCase{"NextNode", {"NEXTNODE 1"}, "NextNode=1"},
        LineCase{"Output", {"OUTPUT C:\\MAIL\\SDN"},
                 "OutputDir='C:\\MAIL\\SDN'"},
        LineCase{"Logfile", {"LOGFILE C:\\TOVAL.LOG"},
                 "LogFile='C:\\TOVAL.LOG'"},
        LineCase{"AreanameRaisesTheTag", {"AREANAME sdn_Files"},
                 "AreaLine='SDN_FILES' HaveArea"},
        LineCase{"Origin", {"ORIGIN The Best BBS"},
                 "Origin='The Best BBS' HaveOrigin"},
        LineCase{"Packet", {"PACKET"}, "PacketMode"},
        LineCase{"Inbound", {"INBOUND C:\\IN"}, "InboundDir='C:\\IN'"},
        LineCase{"SdnDir", {"SDN_DIR C:\\SDN"}, "SdnDir='C:\\SDN'"},
        LineCase{"NegativeAndHexNumbers", {"NET -5", "NODE $1F"},
                 "Net=-5 Node=31"},
        LineCase{"Zone", {"ZONE 2"}, "Zone=2 HaveZone"},
        LineCase{"ZoneNotANumberIsZeroButSeen", {"ZONE two"}, "HaveZone"},
        LineCase{"KludgesAndLowercase", {"kludges", "LowerCase ; for tossers"},
                 "Kludges LowerCase"},
        LineCase{"KludgesWithTrailingBlankIsNotRecognised", {"KLUDGES "}, ""},
        LineCase{"Tic", {"Tic"}, "Tic"},

        // Keywords in any case and behind blanks; values keep their case.
        LineCase{"LowerCaseKeyword", {"sysop john doe"},
                 "SysopName='john doe'"},
        LineCase{"MixedCaseKeywordLeadingBlanks", {"   InBound c:\\in"},
                 "InboundDir='c:\\in'"},
        LineCase{"LowerCasePacket", {"packet"}, "PacketMode"},

        // Words 2 and 3.
        LineCase{"SysopThreeNamesKeepsTwoAndTheirBlanks",
                 {"SYSOP John  Q. Public"}, "SysopName='John  Q.'"},
        LineCase{"SysopOneNameRunsToTheEnd", {"SYSOP John   "},
                 "SysopName='John   '"},
        LineCase{"SysopOneNameTakesTheComment", {"SYSOP John ; the boss"},
                 "SysopName='John ;'"},
        LineCase{"SysopAloneIsEmpty", {"SYSOP"}, ""},

        // Words 2 to the last.
        LineCase{"OriginKeepsDoubleBlanks",
                 {"ORIGIN  The  Best   BBS ; 555-1212  "},
                 "Origin='The  Best   BBS ; 555-1212  ' HaveOrigin"},
        LineCase{"OriginAloneSetsOnlyTheFlag", {"ORIGIN"}, "HaveOrigin"},
        LineCase{"OriginCutTo80", {"ORIGIN " + k100},
                 "Origin='" + k80 + "' HaveOrigin"},

        // Word 2.
        LineCase{"AreanameAloneSetsOnlyTheFlag", {"AREANAME"}, "HaveArea"},
        LineCase{"AreanameKeepsTrailingBlanks", {"AREANAME sdn  "},
                 "AreaLine='SDN  ' HaveArea"},
        LineCase{"DirectoryKeepsTrailingBlanks", {"OUTPUT C:\\OUT "},
                 "OutputDir='C:\\OUT '"},
        LineCase{"WordTwoIgnoresFollowingWords", {"NET 170 ; my net"},
                 "Net=170"},
        LineCase{"NetWithTrailingBlankIsNotANumber", {"NET 170 "}, ""},
        LineCase{"NetOfLettersIsZero", {"NET abc"}, ""},
        LineCase{"ValueCutTo80", {"LOGFILE " + k100},
                 "LogFile='" + k80 + "'"},

        // Nothing.
        LineCase{"PacketWithTrailingBlanksIsNotRecognised", {"PACKET  "},
                 ""},
        LineCase{"PacketWithCommentIsRecognised", {"PACKET ; yes"},
                 "PacketMode"},

        // Lines that change nothing.
        LineCase{"TabAfterKeyword", {"NET\t170"}, ""},
        LineCase{"CommentLine", {"; NET 170"}, ""},
        LineCase{"WordStartingWithSemicolon", {";NET 170"}, ""},
        LineCase{"EmptyAndBlankLines", {"", "     "}, ""},
        // An empty line writes nothing, not even the last of 80 characters.
        LineCase{"EmptyLineAfterAFullSysop",
                 {"SYSOP Ada " + std::string(76, 'L'), ""},
                 "SysopName='Ada " + std::string(76, 'L') + "'"},
        LineCase{"UnknownKeyword", {"NETWORK 170", "NE 170"}, ""},

        // Repeated keywords.
        LineCase{"LastOccurrenceWins", {"NET 170", "NET 171"}, "Net=171"},
        LineCase{"FlagsStaySet", {"AREANAME A", "AREANAME", "ORIGIN x",
                                  "ORIGIN"},
                 "HaveArea HaveOrigin"}),
    [](const ::testing::TestParamInfo<LineCase>& info) {
      return std::string(info.param.name);
    });

TEST(KeywordOfTest, GivesTheFirstWordRaised) {
  EXPECT_EQ(KeywordOf(Text("  sysop John Doe")), "SYSOP");
  EXPECT_EQ(KeywordOf(Text("PACKET  ")), "PACKET  ");
  EXPECT_EQ(KeywordOf(Text("; remark")), ";");
  EXPECT_EQ(KeywordOf(Text("")), "");
}

}  // namespace
}  // namespace toval::config
