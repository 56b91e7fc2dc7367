#include "fidonet/digest_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace toval::digest_layout {
namespace {

// The parts as one text: lines joined by "/", parts by " | ".
std::string Shown(const DigestLayout& layout) {
  std::string out;
  for (const auto& part : layout.parts) {
    if (!out.empty()) out += " | ";
    for (std::size_t i = 0; i < part.size(); ++i) {
      if (i > 0) out += '/';
      out += part[i];
    }
  }
  return out;
}

TEST(TotalsLineTest, CountsReleasesAndBytes) {
  EXPECT_EQ(TotalsLine(3, 1234567), "3 releases, 1234567 bytes");
  EXPECT_EQ(TotalsLine(1, 1), "1 release, 1 byte");
  EXPECT_EQ(TotalsLine(2, 0), "2 releases, 0 bytes");
}

TEST(LayOutDigestTest, ReleasesInOrderWithOneBlankLineBetween) {
  const std::vector<DigestRelease> releases = {
      {{"A1", "", "a text"}, 100}, {{"B1"}, 20}, {{"C1", "C2"}, 3}};
  const DigestLayout layout = LayOutDigest(releases, 15000);
  EXPECT_EQ(Shown(layout), "A1//a text//B1//C1/C2//3 releases, 123 bytes");
  EXPECT_EQ(layout.part_of, (std::vector<std::size_t>{0, 0, 0}));
}

TEST(LayOutDigestTest, NoReleasesNoPart) {
  const DigestLayout layout = LayOutDigest({}, 15000);
  EXPECT_TRUE(layout.parts.empty());
  EXPECT_TRUE(layout.part_of.empty());
}

// Two releases of one 9-byte line each (10 bytes with the line end); the
// blank line before the second and before the totals takes 1 byte; the
// totals line "2 releases, 0 bytes" 20.
TEST(LayOutDigestTest, SplitsBetweenReleasesAtTheLimit) {
  const std::vector<DigestRelease> releases = {{{"aaaaaaaaa"}, 0},
                                               {{"bbbbbbbbb"}, 0}};
  struct Case {
    std::size_t room;
    std::string parts;
    std::vector<std::size_t> part_of;
  };
  const Case cases[] = {
      {42, "aaaaaaaaa//bbbbbbbbb//2 releases, 0 bytes", {0, 0}},
      // The last release takes the totals into a part of their own.
      {41, "aaaaaaaaa | bbbbbbbbb//2 releases, 0 bytes", {0, 1}},
      {31, "aaaaaaaaa | bbbbbbbbb//2 releases, 0 bytes", {0, 1}},
      // Where the two fit no part, the release stays behind the others.
      {30, "aaaaaaaaa//bbbbbbbbb | 2 releases, 0 bytes", {0, 0}},
      {21, "aaaaaaaaa//bbbbbbbbb | 2 releases, 0 bytes", {0, 0}},
      {20, "aaaaaaaaa | bbbbbbbbb | 2 releases, 0 bytes", {0, 1}},
  };
  for (const Case& c : cases) {
    const DigestLayout layout = LayOutDigest(releases, c.room);
    EXPECT_EQ(Shown(layout), c.parts) << c.room;
    EXPECT_EQ(layout.part_of, c.part_of) << c.room;
  }
}

// A release longer than a part begins its own and goes on between lines;
// the next release follows it where it ends.
TEST(LayOutDigestTest, SplitsAReleaseLongerThanAPartBetweenLines) {
  const std::vector<DigestRelease> releases = {
      {{"small"}, 1},
      {{"line 1", "line 2", "line 3", "line 4", "line 5"}, 2},
      {{"last"}, 3}};
  // Each "line N" takes 7 bytes: three fit in 24, not four.
  const DigestLayout layout = LayOutDigest(releases, 24);
  EXPECT_EQ(Shown(layout),
            "small | line 1/line 2/line 3 | line 4/line 5//last | "
            "3 releases, 6 bytes");
  EXPECT_EQ(layout.part_of, (std::vector<std::size_t>{0, 1, 2}));
}

TEST(LayOutDigestTest, ALineLongerThanAPartHasAPartOfItsOwn) {
  const std::vector<DigestRelease> releases = {
      {{"head", std::string(30, 'x'), "tail"}, 0}};
  const DigestLayout layout = LayOutDigest(releases, 24);
  ASSERT_EQ(layout.parts.size(), 4u);
  EXPECT_EQ(layout.parts[0], (std::vector<std::string>{"head"}));
  EXPECT_EQ(layout.parts[1], (std::vector<std::string>{std::string(30, 'x')}));
  EXPECT_EQ(layout.parts[2], (std::vector<std::string>{"tail"}));
  EXPECT_EQ(layout.parts[3], (std::vector<std::string>{"1 release, 0 bytes"}));
}

}  // namespace
}  // namespace toval::digest_layout
