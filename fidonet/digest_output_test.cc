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
      // Both releases fit; the totals line, one byte too many, has the
      // second part to itself.
      EXPECT_EQ(parts[0].releases, (std::vector<std::size_t>{0, 1}));
      EXPECT_TRUE(parts[1].releases.empty());
      EXPECT_EQ(parts[1].message.body_lines,
                (std::vector<string>{"2 releases, 0 bytes"}));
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

}  // namespace
}  // namespace toval::fidonet
