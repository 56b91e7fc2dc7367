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
    if (value != 0)
      out += std::string(name) + "=" + std::to_string(value) + " ";
  };
  auto flag = [&out](const char* name, bool value) {
    if (value) out += std::string(name) + " ";
  };
  text("SysopName", s.sysop_name);
  number("Net", s.net);
  number("Node", s.node);
  number("NextNet", s.next_net);
  number("NextNode", s.next_node);
  text("OutputDir", s.output_dir);
  text("LogFile", s.log_file);
  text("AreaLine", s.area_line);
  text("Origin", s.origin);
  text("InboundDir", s.inbound_dir);
  text("SdnDir", s.sdn_dir);
  flag("PacketMode", s.output_mode == OutputMode::kPacket);
  flag("HaveArea", s.have_area);
  flag("HaveOrigin", s.have_origin);
  number("Zone", s.zone);
  flag("HaveZone", s.have_zone);
  flag("Kludges", s.kludges);
  flag("LowerCase", s.lower_case);
  flag("Tic", s.tic);
  for (const auto& link : s.tic_links) out += "Link='" + link.str() + "' ";
  for (const auto& area : s.tic_areas) out += "TicArea='" + area.str() + "' ";
  text("HistoryFile", s.history_file);
  if (s.history_days != 60) {
    out += "HistoryDays=" + std::to_string(s.history_days) + " ";
  }
  if (!out.empty()) out.pop_back();
  return out;
}

struct LineCase {
  const char* name;
  // Applied in this order to the same settings, so a later line can overwrite what an earlier one
  // stored.
  std::vector<std::string> lines;
  std::string expected;  // Describe() of the settings afterwards
};

class ApplyConfigLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(ApplyConfigLineTest, StoresTheValueItsKeywordNames) {
  // Declared outside the loop so that values carry over: "NET 170" then "NET 171" must end as
  // Net=171, and a second bare ORIGIN must leave HaveOrigin set while emptying the text.
  Settings settings;
  for (const std::string& line : GetParam().lines) {
    ApplyConfigLine(settings, Text(line));
  }
  EXPECT_EQ(Describe(settings), GetParam().expected);
}

// The change of letter after 50 characters shows which end was cut: the first 80 of these 100 are
// 50 a's and 30 b's, exactly k80, while keeping the last 80 would give 30 and 50.
const std::string k100 = std::string(50, 'a') + std::string(50, 'b');
const std::string k80 = std::string(50, 'a') + std::string(30, 'b');
// Exactly full at 40 + 1 + 39 = 80 characters, with one blank inside because SYSOP takes two
// words. One character lost or overwritten changes the comparison.
const std::string kSysop80 = std::string(40, 'a') + " " + std::string(39, 'b');

INSTANTIATE_TEST_SUITE_P(
    Keywords, ApplyConfigLineTest,
    ::testing::Values(
        // One row per keyword with its value form.
        LineCase{"Sysop", {"SYSOP John Doe"}, "SysopName='John Doe'"},
        LineCase{"Net", {"NET 170"}, "Net=170"},
        LineCase{"Node", {"NODE 5"}, "Node=5"},
        LineCase{"NextNet", {"NEXTNET 396"}, "NextNet=396"},
        LineCase{"NextNode", {"NEXTNODE 1"}, "NextNode=1"},
        LineCase{
            "Output", {"OUTPUT C:\\MAIL\\SDN"}, "OutputDir='C:\\MAIL\\SDN'"},
        LineCase{
            "Logfile", {"LOGFILE C:\\TOVAL.LOG"}, "LogFile='C:\\TOVAL.LOG'"},
        LineCase{"AreanameRaisesTheTag",
                 {"AREANAME sdn_Files"},
                 "AreaLine='SDN_FILES' HaveArea"},
        LineCase{"Origin",
                 {"ORIGIN The Best BBS"},
                 "Origin='The Best BBS' HaveOrigin"},
        LineCase{"Packet", {"PACKET"}, "PacketMode"},
        LineCase{"Inbound", {"INBOUND C:\\IN"}, "InboundDir='C:\\IN'"},
        LineCase{"SdnDir", {"SDN_DIR C:\\SDN"}, "SdnDir='C:\\SDN'"},
        LineCase{
            "NegativeAndHexNumbers", {"NET -5", "NODE $1F"}, "Net=-5 Node=31"},
        LineCase{"Zone", {"ZONE 2"}, "Zone=2 HaveZone"},
        LineCase{"ZoneNotANumberIsZeroButSeen", {"ZONE two"}, "HaveZone"},
        LineCase{"KludgesAndLowercase",
                 {"kludges", "LowerCase ; for tossers"},
                 "Kludges LowerCase"},
        LineCase{
            "KludgesWithTrailingBlankIsRecognised", {"KLUDGES "}, "Kludges"},
        LineCase{"Tic", {"Tic"}, "Tic"},
        LineCase{"TicLinksAndAreasAddUp",
                 {"TICLINK 2:170/2 Sesame", "ticlink 21:1/100@fsxnet pw x",
                  "TICAREA NODE*", "TicArea fsx_inf ; the info packs"},
                 "Link='2:170/2 Sesame' Link='21:1/100@fsxnet pw x' "
                 "TicArea='NODE*' TicArea='fsx_inf'"},
        LineCase{"History",
                 {"HISTORY /var/lib/ftn/toval.his", "HISTORYDAYS 90"},
                 "HistoryFile='/var/lib/ftn/toval.his' HistoryDays=90"},
        LineCase{"HistoryDaysNotANumberIsZero",
                 {"HISTORYDAYS sixty"},
                 "HistoryDays=0"},

        // Keywords in any case and behind blanks; values keep their case.
        LineCase{
            "LowerCaseKeyword", {"sysop john doe"}, "SysopName='john doe'"},
        LineCase{"MixedCaseKeywordLeadingBlanks",
                 {"   InBound c:\\in"},
                 "InboundDir='c:\\in'"},
        LineCase{"LowerCasePacket", {"packet"}, "PacketMode"},

        // Words 2 and 3.
        LineCase{"SysopThreeNamesKeepsTwoAndTheirBlanks",
                 {"SYSOP John  Q. Public"},
                 "SysopName='John  Q.'"},
        LineCase{"SysopOneNameRunsToTheEnd",
                 {"SYSOP John   "},
                 "SysopName='John   '"},
        LineCase{"SysopOneNameTakesTheComment",
                 {"SYSOP John ; the boss"},
                 "SysopName='John ;'"},
        LineCase{"SysopAloneIsEmpty", {"SYSOP"}, ""},

        // Words 2 to the last.
        LineCase{"OriginKeepsDoubleBlanks",
                 {"ORIGIN  The  Best   BBS ; 555-1212  "},
                 "Origin='The  Best   BBS ; 555-1212  ' HaveOrigin"},
        LineCase{"OriginAloneSetsOnlyTheFlag", {"ORIGIN"}, "HaveOrigin"},
        LineCase{"OriginCutTo80",
                 {"ORIGIN " + k100},
                 "Origin='" + k80 + "' HaveOrigin"},

        // Word 2.
        LineCase{"AreanameAloneSetsOnlyTheFlag", {"AREANAME"}, "HaveArea"},
        LineCase{"AreanameKeepsTrailingBlanks",
                 {"AREANAME sdn  "},
                 "AreaLine='SDN  ' HaveArea"},
        // A path never ends in blanks or tabs; other values keep them.
        LineCase{"PathsLoseTrailingBlanksAndTabs",
                 {"OUTPUT C:\\OUT ", "INBOUND /in\t \t", "SDN_DIR /sdn\t",
                  "LOGFILE /log.txt ; the log"},
                 "OutputDir='C:\\OUT' LogFile='/log.txt' InboundDir='/in' "
                 "SdnDir='/sdn'"},
        LineCase{
            "PathKeepsInnerTabs", {"INBOUND /a\tb "}, "InboundDir='/a\tb'"},
        LineCase{
            "WordTwoIgnoresFollowingWords", {"NET 170 ; my net"}, "Net=170"},
        LineCase{"NetWithTrailingBlankIsNotANumber", {"NET 170 "}, ""},
        LineCase{"NetOfLettersIsZero", {"NET abc"}, ""},
        LineCase{"ValueCutTo80", {"LOGFILE " + k100}, "LogFile='" + k80 + "'"},

        // Nothing.
        LineCase{"PacketWithTrailingBlanksOrTabsIsRecognised",
                 {"PACKET  ", "KLUDGES\t", "TIC \t "},
                 "PacketMode Kludges Tic"},
        LineCase{
            "PacketWithCommentIsRecognised", {"PACKET ; yes"}, "PacketMode"},

        // Lines that change nothing.
        LineCase{"TabAfterKeyword", {"NET\t170"}, ""},
        LineCase{"CommentLine", {"; NET 170"}, ""},
        LineCase{"WordStartingWithSemicolon", {";NET 170"}, ""},
        LineCase{"EmptyAndBlankLines", {"", "     "}, ""},
        // A blank line matches no keyword, so it stores nowhere: not even
        // into the last character of a full SYSOP value.
        LineCase{"BlankLinesLeaveAFullValueWhole",
                 {"SYSOP " + kSysop80, ""},
                 "SysopName='" + kSysop80 + "'"},
        LineCase{"UnknownKeyword", {"NETWORK 170", "NE 170"}, ""},

        // Repeated keywords.
        LineCase{"LastOccurrenceWins", {"NET 170", "NET 171"}, "Net=171"},
        LineCase{"FlagsStaySet",
                 {"AREANAME A", "AREANAME", "ORIGIN x", "ORIGIN"},
                 "HaveArea HaveOrigin"}),
    [](const ::testing::TestParamInfo<LineCase>& test_case) {
      return std::string(test_case.param.name);
    });

// What each line tells of itself: the outcome, the keyword it names and
// what it stored or how it was written.
TEST(LineEffectTest, TellsWhatTheLineDid) {
  struct Case {
    std::string line;
    LineOutcome outcome;
    std::string keyword;
    std::string shown;  // the text stored, the number stored, or `written`
  };
  const Case cases[] = {
      {"", LineOutcome::kBlank, "", ""},
      {"    ", LineOutcome::kBlank, "", ""},
      {"; NET 170", LineOutcome::kComment, "", ""},
      {"  ;NET 170", LineOutcome::kComment, "", ""},
      {"sysop Ada Lovelace Byron", LineOutcome::kStored, "SYSOP",
       "Ada Lovelace"},
      {"AREANAME sdn", LineOutcome::kStored, "AREANAME", "SDN"},
      {"ORIGIN " + k100, LineOutcome::kStored, "ORIGIN", k80},
      {"ORIGIN", LineOutcome::kStored, "ORIGIN", ""},
      {"NET $AA", LineOutcome::kStored, "NET", "170"},
      {"NODE -1 ; me", LineOutcome::kStored, "NODE", "-1"},
      {"ZONE 2", LineOutcome::kStored, "ZONE", "2"},
      {"PACKET", LineOutcome::kStored, "PACKET", ""},
      {"Packet ; on", LineOutcome::kStored, "PACKET", ""},
      {"NET 170 ", LineOutcome::kNotANumber, "NET", "170 "},
      {"NEXTNET 170x", LineOutcome::kNotANumber, "NEXTNET", "170x"},
      {"NODE", LineOutcome::kNotANumber, "NODE", ""},
      {"ZONE two", LineOutcome::kNotANumber, "ZONE", "two"},
      {"NET\t170", LineOutcome::kTabBesideKeyword, "NET", ""},
      {"sysop\tAda Lovelace", LineOutcome::kTabBesideKeyword, "SYSOP", ""},
      {"\tPACKET", LineOutcome::kTabBesideKeyword, "PACKET", ""},
      {"PACKET\t", LineOutcome::kStored, "PACKET", ""},
      {"PACKET  ", LineOutcome::kStored, "PACKET", ""},
      {"lowercase ", LineOutcome::kStored, "LOWERCASE", ""},
      {"PACKET\tyes", LineOutcome::kTabBesideKeyword, "PACKET", ""},
      {"NET  ", LineOutcome::kBlanksAfterKeyword, "NET", ""},
      {"INBOUND /in \t", LineOutcome::kStored, "INBOUND", "/in"},
      {"PAKCET", LineOutcome::kUnknownKeyword, "", "PAKCET"},
      {"  Network 170", LineOutcome::kUnknownKeyword, "", "Network"},
      {"X\tNET 170", LineOutcome::kUnknownKeyword, "", "X\tNET"},
      {"NETWORK ", LineOutcome::kUnknownKeyword, "", "NETWORK "},
  };
  for (const Case& c : cases) {
    Settings settings;
    const LineEffect effect = ApplyConfigLine(settings, Text(c.line));
    EXPECT_EQ(effect.outcome, c.outcome) << c.line;
    EXPECT_EQ(effect.keyword, c.keyword) << c.line;
    std::string shown = effect.written.str();
    if (effect.outcome == LineOutcome::kStored) {
      shown = effect.kind == ValueKind::kNumber ? std::to_string(effect.number)
                                                : effect.text.str();
    }
    EXPECT_EQ(shown, c.shown) << c.line;
  }
}

// Leading blanks are dropped, but those behind a lone word stay, so "PACKET  " does not equal the
// keyword PACKET. The word is raised whether or not it is a keyword, and an empty line gives an
// empty word.
TEST(KeywordOfTest, GivesTheFirstWordRaised) {
  EXPECT_EQ(KeywordOf(Text("  sysop John Doe")), "SYSOP");
  EXPECT_EQ(KeywordOf(Text("PACKET  ")), "PACKET  ");
  EXPECT_EQ(KeywordOf(Text("; remark")), ";");
  EXPECT_EQ(KeywordOf(Text("")), "");
}

}  // namespace
}  // namespace toval::config
