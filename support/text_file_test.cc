/*
 * Checks how the text reader splits a file's bytes into lines, by writing bytes to a scratch file
 * and comparing the lines read back. Most tests go through one fixture helper that opens, loops on
 * the end test, reads and closes, expecting error code 0 from each step. The last two drive the
 * reader directly, for a read at the end and a failed open.
 */
#include "support/text_file.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace toval {
namespace {

using Lines = std::vector<std::string>;

class TextFileTest : public ::testing::Test {
 protected:
  // Every line of a file holding `bytes`, each read into `capacity`.
  Lines ReadLines(const std::string& bytes, std::size_t capacity = 80) {
    std::string path = dir_.WriteFile("INPUT.TXT", bytes);
    TextReader reader;
    EXPECT_EQ(OpenText(reader, path), 0);
    Lines lines;
    int error = 0;
    // The limit of 10 stops a reader that never reports the end; an expected list must stay
    // shorter to prove that the end was seen.
    while (!EndOfText(reader, error) && lines.size() < 10) {
      Text line;
      EXPECT_EQ(ReadTextLine(reader, capacity, line), 0);
      lines.push_back(line.str());
    }
    EXPECT_EQ(error, 0);
    EXPECT_EQ(CloseText(reader), 0);
    return lines;
  }

  testing::ScratchDir dir_;
};

TEST_F(TextFileTest, LineEnds) {
  struct Case {
    std::string bytes;
    Lines expected;
  };
  // The explicit lengths keep the NULs, at which a plain literal would be cut.
  const Case cases[] = {
      {"ONE\r\nTWO\r\n", {"ONE", "TWO"}},
      {"ONE\rTWO\r", {"ONE", "TWO"}},
      {"ONE\nTWO\r\n", {"ONE\nTWO"}},  // a lone LF is an ordinary character
      {"ONE\r\n\r\nTWO", {"ONE", "", "TWO"}},  // no line end after the last
      {"ONE\r\r\nTWO", {"ONE", "", "TWO"}},
      {"\r\n\nX\r\n", {"", "\nX"}},
      {"\nX", {"\nX"}},
      {"", {}},
      {"\r\n", {""}},
      {std::string("A\0B\r\n\0", 6), {std::string("A\0B", 3), std::string(1, '\0')}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadLines(c.bytes), c.expected) << ::testing::PrintToString(c.bytes);
  }
}

TEST_F(TextFileTest, CtrlZEndsTheFile) {
  struct Case {
    std::string bytes;
    Lines expected;
  };
  // The literals are split after \x1A because C and D would otherwise be read as more hex digits.
  const Case cases[] = {
      {"AB\x1A" "CD\r\n", {"AB"}},
      {"AB\r\n\x1A" "CD\r\n", {"AB"}},
      {"AB\r\x1A\n", {"AB"}},
      {"\x1A", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadLines(c.bytes), c.expected) << ::testing::PrintToString(c.bytes);
  }
}

TEST_F(TextFileTest, LongLinesAreCutAndTheirRestSkipped) {
  EXPECT_EQ(ReadLines("ABCDEFGH\r\nXY\r\n", 5), (Lines{"ABCDE", "XY"}));
  EXPECT_EQ(ReadLines("ABCDE\r\nF", 5), (Lines{"ABCDE", "F"}));
  // Ctrl-Z counts even in the skipped rest, so XY is no second line.
  EXPECT_EQ(ReadLines("ABCDEFGH\x1AXY\r\n", 5), (Lines{"ABCDE"}));
  EXPECT_EQ(ReadLines("ABC\r\n", 0), (Lines{""}));
  EXPECT_EQ(ReadLines(std::string(300, 'L') + "\r\nX", 1000),
            (Lines{std::string(255, 'L'), "X"}));
}

TEST_F(TextFileTest, LineEndAcrossTheBufferBoundary) {
  // The CR is the buffer's last byte, its LF the first of the next fill.
  std::string bytes = std::string(4095, 'x') + "\r\nNEXT\r\n";
  // 4095 characters and the CR make 4096 bytes; an LF not taken with its CR would show up as
  // "\nNEXT".
  EXPECT_EQ(ReadLines(bytes), (Lines{std::string(80, 'x'), "NEXT"}));
  bytes = std::string(4095, 'x') + "\r" + "\nNEXT";
  EXPECT_EQ(ReadLines(bytes, 255), (Lines{std::string(255, 'x'), "NEXT"}));
}

TEST_F(TextFileTest, HugeFileWithoutLineEnd) {
  std::string bytes(10 * 1024 * 1024, 'y');
  // A NUL in the skipped part must not end the line.
  bytes[5000] = '\0';
  EXPECT_EQ(ReadLines(bytes), (Lines{std::string(80, 'y')}));
}

TEST_F(TextFileTest, ReadingAtCtrlZStaysThere) {
  std::string path = dir_.WriteFile("STOP.TXT", "\x1A" "MORE\r\n");
  TextReader reader;
  ASSERT_EQ(OpenText(reader, path), 0);
  // Old content shows that a read at the end empties the line.
  Text line("old");
  EXPECT_EQ(ReadTextLine(reader, 80, line), 0);
  EXPECT_EQ(line, "");
  // Starts nonzero so that the 0 must come from the call.
  int error = -1;
  EXPECT_TRUE(EndOfText(reader, error));
  EXPECT_EQ(error, 0);
  EXPECT_EQ(CloseText(reader), 0);
}

TEST_F(TextFileTest, MissingFileGivesFileNotFound) {
  TextReader reader;
  EXPECT_EQ(OpenText(reader, dir_.Join("ABSENT.TXT")), 2);
}

}  // namespace
}  // namespace toval
