#include "core/text_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/test_support.h"

namespace toval::text_file {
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
  const Case cases[] = {
      {"ONE\r\nTWO\r\n", {"ONE", "TWO"}},
      {"ONE\rTWO\r", {"ONE", "TWO"}},
      {"ONE\nTWO\n", {"ONE", "TWO"}},  // a LF alone ends a line too
      {"ONE\nTWO\r\n", {"ONE", "TWO"}},
      {"ONE\r\n\r\nTWO", {"ONE", "", "TWO"}},  // no line end after the last
      {"ONE\r\r\nTWO", {"ONE", "", "TWO"}},
      {"ONE\n\rTWO", {"ONE", "", "TWO"}},  // LF CR is two line ends
      {"ONE\n\nTWO", {"ONE", "", "TWO"}},
      {"ONE\r\n\nTWO\rTHREE\n", {"ONE", "", "TWO", "THREE"}},
      {"\r\n\nX\r\n", {"", "", "X"}},
      {"\nX", {"", "X"}},
      {"X\n", {"X"}},
      {"", {}},
      {"\r\n", {""}},
      {"\n", {""}},
      {std::string("A\0B\r\n\0", 6),
       {std::string("A\0B", 3), std::string(1, '\0')}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadLines(c.bytes), c.expected)
        << ::testing::PrintToString(c.bytes);
  }
}

// A UTF-8 byte-order mark is skipped at the start of the file only.
TEST_F(TextFileTest, ByteOrderMarkAtTheStartIsSkipped) {
  const std::string mark = "\xEF\xBB\xBF";
  struct Case {
    std::string bytes;
    Lines expected;
  };
  const Case cases[] = {
      {mark + "NET 170\r\nX\r\n", {"NET 170", "X"}},
      {mark, {}},
      {mark + "\r\n", {""}},
      {mark + mark + "X", {mark + "X"}},  // only the first
      {"X\r\n" + mark + "Y", {"X", mark + "Y"}},
      {"\xEF\xBBX", {"\xEF\xBBX"}},  // no whole mark
      {mark + "\x1A" + "X", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadLines(c.bytes), c.expected)
        << ::testing::PrintToString(c.bytes);
  }
}

TEST_F(TextFileTest, CtrlZEndsTheFile) {
  struct Case {
    std::string bytes;
    Lines expected;
  };
  const Case cases[] = {
      {"AB\x1A"
       "CD\r\n",
       {"AB"}},
      {"AB\r\n\x1A"
       "CD\r\n",
       {"AB"}},
      {"AB\r\x1A\n", {"AB"}},
      {"AB\n\x1A"
       "CD\n",
       {"AB"}},
      {"AB\n\x1A\n", {"AB"}},
      {"\x1A", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadLines(c.bytes), c.expected)
        << ::testing::PrintToString(c.bytes);
  }
}

TEST_F(TextFileTest, LongLinesAreCutAndTheirRestSkipped) {
  EXPECT_EQ(ReadLines("ABCDEFGH\r\nXY\r\n", 5), (Lines{"ABCDE", "XY"}));
  EXPECT_EQ(ReadLines("ABCDE\r\nF", 5), (Lines{"ABCDE", "F"}));
  EXPECT_EQ(ReadLines("ABCDEFGH\x1AXY\r\n", 5), (Lines{"ABCDE"}));
  EXPECT_EQ(ReadLines("ABC\r\n", 0), (Lines{""}));
  EXPECT_EQ(ReadLines(std::string(300, 'L') + "\r\nX", 1000),
            (Lines{std::string(255, 'L'), "X"}));
}

TEST_F(TextFileTest, LongLinesEndAtEveryKindOfLineEnd) {
  // The rest of a cut line is skipped up to its own end, whichever that is,
  // and never becomes a line of its own.
  struct Case {
    std::string end;
    Lines cut;    // "ABCDEFGH" end "XY" end, read into 5 characters
    Lines exact;  // "ABCDE" end "XY": a line that just fits
  };
  const Case cases[] = {
      {"\r", {"ABCDE", "XY"}, {"ABCDE", "XY"}},
      {"\n", {"ABCDE", "XY"}, {"ABCDE", "XY"}},
      {"\r\n", {"ABCDE", "XY"}, {"ABCDE", "XY"}},
      // LF CR is two line ends, so each gives an empty line behind it.
      {"\n\r", {"ABCDE", "", "XY", ""}, {"ABCDE", "", "XY"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadLines("ABCDEFGH" + c.end + "XY" + c.end, 5), c.cut)
        << ::testing::PrintToString(c.end);
    EXPECT_EQ(ReadLines("ABCDE" + c.end + "XY", 5), c.exact)
        << ::testing::PrintToString(c.end);
  }
  EXPECT_EQ(ReadLines("ABCDEFGH", 5), (Lines{"ABCDE"}));
}

TEST_F(TextFileTest, LineEndAcrossTheBufferBoundary) {
  // The CR is the buffer's last byte, its LF the first of the next fill.
  std::string bytes = std::string(4095, 'x') + "\r\nNEXT\r\n";
  EXPECT_EQ(ReadLines(bytes), (Lines{std::string(80, 'x'), "NEXT"}));
  bytes = std::string(4095, 'x') + "\r" + "\nNEXT";
  EXPECT_EQ(ReadLines(bytes, 255), (Lines{std::string(255, 'x'), "NEXT"}));
  // A lone LF as the buffer's last byte, and as the next fill's first.
  bytes = std::string(4095, 'x') + "\nNEXT\n";
  EXPECT_EQ(ReadLines(bytes), (Lines{std::string(80, 'x'), "NEXT"}));
  bytes = std::string(4096, 'x') + "\nNEXT";
  EXPECT_EQ(ReadLines(bytes), (Lines{std::string(80, 'x'), "NEXT"}));
}

TEST_F(TextFileTest, HugeFileWithoutLineEnd) {
  std::string bytes(10 * 1024 * 1024, 'y');
  bytes[5000] = '\0';
  EXPECT_EQ(ReadLines(bytes), (Lines{std::string(80, 'y')}));
}

TEST_F(TextFileTest, ReadingAtCtrlZStaysThere) {
  std::string path = dir_.WriteFile("STOP.TXT",
                                    "\x1A"
                                    "MORE\r\n");
  TextReader reader;
  ASSERT_EQ(OpenText(reader, path), 0);
  Text line("old");
  EXPECT_EQ(ReadTextLine(reader, 80, line), 0);
  EXPECT_EQ(line, "");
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
}  // namespace toval::text_file
