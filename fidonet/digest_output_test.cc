#include "fidonet/digest_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace toval::fidonet {
namespace {

using digest_layout::DigestRelease;
using std::string;

// The first release's message as ComposeMessage gives it, for a digest in
// the area SDNANN with a message ID and one more control line.
Message Head() {
  Message head;
  head.subject = "Alpha release";
  head.area = "AREA: SDNANN";
  head.msgid_address = "1:170/2";
  head.control_lines = {{"PID", "TOVAL 1.11"}};
  head.closing_lines = {"", "--- TOVAL v1.11", " * Origin: Here (170/1) "};
  head.release = {"Alpha release", "ALPHA.ZIP", "FSX_GEN", 0, false};
  return head;
}

Settings DigestSettings(std::int16_t max_size = 15000) {
  Settings settings;
  settings.digest = true;
  settings.max_msg_size = max_size;
  settings.have_area = true;
  settings.area_line = "AREA: SDNANN";
  return settings;
}

// The bytes between the header and the tear line of the part as written:
// the area line, the control lines and the body up to the tear line.
std::size_t TextBeforeTear(const Message& message) {
  const string text = MessageText(message, 0x12345678);
  const std::size_t tear = text.find("\r\n--- TOVAL");
  EXPECT_NE(tear, string::npos);
  return message.area.size() + 2 + tear + 2;
}

TEST(ComposeDigestTest, OnePartHoldsEveryReleaseAndTheTotals) {
  const std::vector<DigestRelease> releases = {
      {{"table A", "", "Alpha release"}, 100}, {{"table B", "", "Bravo"}, 23}};
  const auto parts =
      ComposeDigest(DigestSettings(), Head(), "ALPHA.SDA", releases);
  ASSERT_EQ(parts.size(), 1u);
  const Message& m = parts[0].message;
  EXPECT_EQ(m.body_lines,
            (std::vector<string>{"table A", "", "Alpha release", "", "table B",
                                 "", "Bravo", "", "2 releases, 123 bytes"}));
  EXPECT_EQ(m.closing_lines, Head().closing_lines);
  EXPECT_EQ(m.subject.str(), "New files (2)");
  EXPECT_EQ(m.report, "Digest: 2 releases in SDNANN");
  EXPECT_EQ(parts[0].releases, (std::vector<std::size_t>{0, 1}));
}

TEST(ComposeDigestTest, SubjectsFromTheTemplateAndThePartNumber) {
  struct Case {
    const char* label;
    string subject_template;  // empty: no SUBJECT line
    std::size_t part;
    string expected;
  };
  const string long_words = string(60, 'a') + " bbbbbbbbb ccc";  // 74 bytes
  const std::vector<Case> cases = {
      {"default", "", 1, "New files (3)"},
      {"default, a later part", "", 2, "New files (3) #2"},
      {"first release's facts", "%N in %E: %F, %D", 1,
       "3 in FSX_GEN: ALPHA.ZIP, Alpha release"},
      {"cut at the field", long_words, 1, string(60, 'a') + " bbbbbbbbb"},
      {"a later part cut to keep its number", long_words, 3,
       string(60, 'a') + " #3"},
      {"exactly 71 with the number", string(68, 'x'), 2,
       string(68, 'x') + " #2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Settings settings = DigestSettings(2000);
    settings.have_subject = !c.subject_template.empty();
    settings.subject_template = c.subject_template;
    // Enough releases for three parts of 2,000 bytes.
    const std::vector<DigestRelease> releases(3, {{string(1500, 'x')}, 1});
    const auto parts = ComposeDigest(settings, Head(), "ALPHA.SDA", releases);
    ASSERT_GE(parts.size(), c.part);
    EXPECT_EQ(parts[c.part - 1].message.subject.str(), c.expected);
    EXPECT_LE(parts[c.part - 1].message.subject.size(), 71u);
  }
}

TEST(ComposeDigestTest, FirstFileIsTheDescriptionFileWhenNoneHasCome) {
  Message head = Head();
  head.release.first_file.clear();
  Settings settings = DigestSettings();
  settings.have_subject = true;
  settings.subject_template = "%F";
  const auto parts = ComposeDigest(settings, head, "ALPHA.SDA",
                                   std::vector<DigestRelease>(1, {{"a"}, 0}));
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0].message.subject.str(), "ALPHA.SDA");
  EXPECT_EQ(parts[0].message.report, "Digest: 1 release in SDNANN");
}

// Two releases of one line each whose digest is the limit less one, the
// limit, and the limit and one byte: one part, one part, two parts.
TEST(ComposeDigestTest, SplitAtTheLimit) {
  constexpr std::int16_t kMax = 2000;
  const Message head = Head();
  const std::size_t second = 100;
  // The one-part text with a first line of no bytes.
  const std::vector<DigestRelease> probe = {{{""}, 0},
                                            {{string(second, 'b')}, 0}};
  const std::size_t base = TextBeforeTear(
      ComposeDigest(DigestSettings(kMax), head, "A.SDA", probe)[0].message);
  for (const int delta : {-1, 0, 1}) {
    SCOPED_TRACE(delta);
    const std::size_t first =
        kMax + static_cast<std::size_t>(delta + 1) - 1 - base;
    const std::vector<DigestRelease> releases = {{{string(first, 'a')}, 0},
                                                 {{string(second, 'b')}, 0}};
    const auto parts =
        ComposeDigest(DigestSettings(kMax), head, "A.SDA", releases);
    ASSERT_EQ(parts.size(), delta <= 0 ? 1u : 2u);
    for (const DigestPart& part : parts) {
      EXPECT_LE(TextBeforeTear(part.message), std::size_t{kMax});
    }
    if (delta <= 0) {
      EXPECT_EQ(TextBeforeTear(parts[0].message), kMax + delta);
    } else {
      // The totals line, one byte too many behind both releases, takes
      // the second release with it into the second part.
      EXPECT_EQ(parts[0].releases, (std::vector<std::size_t>{0}));
      EXPECT_EQ(parts[1].releases, (std::vector<std::size_t>{1}));
      EXPECT_EQ(parts[1].message.body_lines,
                (std::vector<string>{string(second, 'b'), "",
                                     "2 releases, 0 bytes"}));
      EXPECT_EQ(parts[1].message.subject.str(), "New files (2) #2");
      EXPECT_EQ(parts[1].message.report,
                "Digest: 2 releases in SDNANN (part 2 of 2)");
    }
  }
}

TEST(ComposeDigestTest, ReleaseLargerThanALimitIsSplitBetweenLines) {
  DigestRelease large;
  for (int i = 0; i < 100; ++i) large.lines.push_back(string(70, 'l'));
  const std::vector<DigestRelease> releases = {large, {{"small"}, 0}};
  const auto parts =
      ComposeDigest(DigestSettings(2000), Head(), "L.SDA", releases);
  ASSERT_GE(parts.size(), 4u);  // 7,200 bytes of lines
  std::size_t lines = 0;
  for (std::size_t p = 0; p < parts.size(); ++p) {
    EXPECT_LE(TextBeforeTear(parts[p].message), 2000u);
    for (const string& line : parts[p].message.body_lines) {
      if (line == string(70, 'l')) ++lines;
    }
    EXPECT_EQ(parts[p].message.report, "Digest: 2 releases in SDNANN (part " +
                                           std::to_string(p + 1) + " of " +
                                           std::to_string(parts.size()) + ")");
  }
  EXPECT_EQ(lines, 100u);
  // The large release belongs to the part it begins in.
  EXPECT_EQ(parts[0].releases, (std::vector<std::size_t>{0}));
  for (std::size_t p = 1; p + 1 < parts.size(); ++p) {
    EXPECT_TRUE(parts[p].releases.empty());
  }
  EXPECT_EQ(parts.back().releases, (std::vector<std::size_t>{1}));
}

TEST(ComposeDigestTest, NoReleasesNoPart) {
  EXPECT_TRUE(ComposeDigest(DigestSettings(), Head(), "", {}).empty());
}

// The report names the area the message is in: AREANAME's line raised and
// cut as written, a route's tag whole as given, no area without one.
TEST(ComposeDigestTest, ReportNamesTheAreaOfTheAreaLine) {
  const Route route{
      "FSX_*", Text("fsx_Announcements_of_the_network"), {}, false};
  struct Case {
    const char* label;
    string area_line;  // the message's, as ComposeMessage sets it
    const Route* route;
    string report;
  };
  const std::vector<Case> cases = {
      {"AREANAME", "AREA: SDNANN", nullptr, "Digest: 1 release in SDNANN"},
      {"AREANAME cut at 20", "AREA: SDN_ANNOUNCEMENTS_LONG", nullptr,
       "Digest: 1 release in SDN_ANNOUNCEME"},
      {"a route's tag", "AREA: SDNANN", &route,
       "Digest: 1 release in fsx_Announcements_of_the_network"},
      {"no area", "", nullptr, "Digest: 1 release"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Message head = Head();
    head.area = c.area_line;
    head.route = c.route;
    const auto parts = ComposeDigest(DigestSettings(), head, "A",
                                     std::vector<DigestRelease>(1, {{"a"}}));
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].message.report, c.report);
  }
}

// A code page 437 text and the same in UTF-8.
const string kCafeCp437 = "Caf\x82 \xb0\xb1\xb2";
const string kCafeUtf8 = "Caf\xc3\xa9 \xe2\x96\x91\xe2\x96\x92\xe2\x96\x93";

// The first release's message with the character set line a message of
// its own has (CP437, or UTF-8 for `utf8`).
Message HeadWithCharset(bool utf8, const string& description) {
  Message head = Head();
  head.control_lines.push_back({"CHRS", utf8 ? "UTF-8 4" : "CP437 2"});
  head.release.description = description;
  head.release.utf8 = utf8;
  return head;
}

string CharsetOf(const Message& message) {
  for (const ControlLine& line : message.control_lines) {
    if (line.name == "CHRS") return line.value;
  }
  return "(none)";
}

// One digest is in one character set, the one its CHRS line names: any
// UTF-8 release makes it UTF-8 and the CP437 releases' bytes are written
// as their characters; a digest without one keeps every byte.
TEST(ComposeDigestTest, OneCharacterSetForTheWholeDigest) {
  struct Case {
    const char* label;
    bool first_utf8;
    bool second_utf8;
    string charset;
    std::vector<string> lines;  // the releases' lines in the digest
    string subject;             // SUBJECT "%D: %F (%N)"
  };
  const string ascii = "plain text";
  const std::vector<Case> cases = {
      {"CP437 alone keeps its bytes",
       false,
       false,
       "CP437 2",
       {kCafeCp437, "", ascii},
       kCafeCp437 + ": ALPHA.ZIP (2)"},
      {"CP437 first, UTF-8 after",
       false,
       true,
       "UTF-8 4",
       {kCafeUtf8, "", ascii},
       kCafeUtf8 + ": ALPHA.ZIP (2)"},
      {"UTF-8 first, CP437 after",
       true,
       false,
       "UTF-8 4",
       {kCafeUtf8, "", ascii},
       kCafeUtf8 + ": ALPHA.ZIP (2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Settings settings = DigestSettings();
    settings.have_subject = true;
    settings.subject_template = "%D: %F (%N)";
    const string first_text = c.first_utf8 ? kCafeUtf8 : kCafeCp437;
    const std::vector<DigestRelease> releases = {
        {{first_text}, 0, c.first_utf8}, {{ascii}, 0, c.second_utf8}};
    const auto parts = ComposeDigest(
        settings, HeadWithCharset(c.first_utf8, first_text), "A.SDA", releases);
    ASSERT_EQ(parts.size(), 1u);
    const Message& m = parts[0].message;
    std::vector<string> expected = c.lines;
    expected.insert(expected.end(), {"", "2 releases, 0 bytes"});
    EXPECT_EQ(m.body_lines, expected);
    EXPECT_EQ(CharsetOf(m), c.charset);
    EXPECT_EQ(m.subject.str(), c.subject);
  }
}

// The UTF-8 table of the code page: every line of a CP437 release, the
// table's rules and a long name among them; its other bytes stay.
TEST(ComposeDigestTest, EveryLineOfACp437ReleaseInAUtf8Digest) {
  const std::vector<DigestRelease> releases = {
      {{"\xc4\xc4\xc4", "", "tab\tand \x01", "\xe1\xe9\xf8"}, 0, false},
      {{kCafeUtf8}, 0, true}};
  const auto parts = ComposeDigest(DigestSettings(),
                                   HeadWithCharset(false, "x"), "A", releases);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0].message.body_lines,
            (std::vector<string>{"\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80", "",
                                 "tab\tand \x01", "\xc3\x9f\xce\x98\xc2\xb0",
                                 "", kCafeUtf8, "", "2 releases, 0 bytes"}));
}

// FROMNAME and TONAME are the sysop's, written as given; in a UTF-8
// digest they are cut as a UTF-8 message cuts them, never inside a
// character.
TEST(ComposeDigestTest, HeaderNamesCutAsTheDigestsCharacterSet) {
  Settings settings = DigestSettings();
  settings.have_from_name = true;
  settings.from_name = string(34, 'a') + "\xc3\xa9";  // 36 bytes
  settings.have_to_name = true;
  settings.to_name = settings.from_name;
  Message head = HeadWithCharset(false, "x");
  head.from = ShortText<35>(settings.from_name.view());  // cut as CP437
  head.to = head.from;
  const std::vector<DigestRelease> releases = {{{"a"}, 0, false},
                                               {{"b"}, 0, true}};
  const auto parts = ComposeDigest(settings, head, "A", releases);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0].message.from.str(), string(34, 'a'));
  EXPECT_EQ(parts[0].message.to.str(), string(34, 'a'));
}

// The parts are laid out by the bytes as written: a CP437 release that
// fits as it came but not in UTF-8 goes into a part of its own.
TEST(ComposeDigestTest, LaidOutByTheBytesInUtf8) {
  constexpr std::int16_t kMax = 2000;
  // 1,200 bytes of box art: 3,600 in UTF-8, split between its lines.
  DigestRelease art;
  for (int i = 0; i < 20; ++i) art.lines.push_back(string(60, '\xdb'));
  const std::vector<DigestRelease> cp437_only = {art, {{"small"}, 0, false}};
  EXPECT_EQ(ComposeDigest(DigestSettings(kMax), HeadWithCharset(false, "x"),
                          "A", cp437_only)
                .size(),
            1u);
  const std::vector<DigestRelease> mixed = {art, {{"small"}, 0, true}};
  const auto parts = ComposeDigest(DigestSettings(kMax),
                                   HeadWithCharset(false, "x"), "A", mixed);
  ASSERT_EQ(parts.size(), 2u);
  std::size_t art_lines = 0;
  for (const DigestPart& part : parts) {
    EXPECT_LE(TextBeforeTear(part.message), std::size_t{kMax});
    EXPECT_EQ(CharsetOf(part.message), "UTF-8 4");
    for (const string& line : part.message.body_lines) {
      if (line.starts_with("\xe2\x96\x88")) {
        EXPECT_EQ(line.size(), 180u);
        ++art_lines;
      }
    }
  }
  EXPECT_EQ(art_lines, 20u);
}

// %D is the first release's subject as its own message's template has
// it: the description's first 71 bytes, then the whole cut at a blank.
TEST(ComposeDigestTest, DescriptionCutAsInTheFirstReleasesOwnSubject) {
  Settings settings = DigestSettings();
  settings.have_subject = true;
  settings.subject_template = "%D";
  const string description = string(60, 'x') + " " + string(14, 'y');
  const auto parts =
      ComposeDigest(settings, HeadWithCharset(false, description), "A",
                    std::vector<DigestRelease>(1, {{"a"}, 0}));
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0].message.subject.str(), description.substr(0, 71));
}

// A routed digest's area line is "AREA: " and the route's tag: the room
// of its parts counts that line, not AREANAME's.
TEST(ComposeDigestTest, RoutedPartsCountTheirOwnAreaLine) {
  const Route route{"FSX_*", Text(string(35, 'T')), {}, false};
  Message head = Head();
  head.route = &route;
  const auto parts =
      ComposeDigest(DigestSettings(2000), head, "A",
                    std::vector<DigestRelease>(40, {{string(60, 'x')}, 0}));
  ASSERT_GE(parts.size(), 2u);
  for (const DigestPart& part : parts) {
    const string text = MessageText(part.message, 0x12345678);
    const std::size_t written =
        AreaLineText(part.message).size() + 2 + text.find("\r\n--- ") + 2;
    EXPECT_LE(written, 2000u);
  }
}

}  // namespace
}  // namespace toval::fidonet
