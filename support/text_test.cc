#include "support/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace toval::text {
namespace {

struct FieldCase {
  const char* text;
  std::uint8_t width;
  char fill;
  std::string expected;
};

TEST(TextTest, JustifyLeft) {
  const FieldCase cases[] = {
      {"ABC", 5, '.', "ABC.."},
      {"ABCDEF", 4, '.', "ABCD"},
      {"ABC", 3, '.', "ABC"},
      {"ABC", 0, '.', ""},
      {"", 0, '.', ""},
      {"", 3, ' ', "   "},
      {"AB", 4, '\0', std::string("AB\0\0", 4)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JustifyLeft(c.text, c.width, c.fill).str(), c.expected)
        << c.text << " in " << int(c.width);
  }
}

TEST(TextTest, JustifyRight) {
  const FieldCase cases[] = {
      {"7", 2, '0', "07"},
      {"123", 2, '0', "12"},  // the left part stays, not "23"
      {"12", 2, '0', "12"},
      {"ABC", 0, '.', ""},
      {"", 3, '*', "***"},
      {"5", 3, '\0',
       std::string("\0\0"
                   "5",
                   3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JustifyRight(c.text, c.width, c.fill).str(), c.expected)
        << c.text << " in " << int(c.width);
  }
}

TEST(TextTest, JustifyToTheFullWidth) {
  EXPECT_EQ(JustifyLeft("A", 255, '-').size(), 255u);
  EXPECT_EQ(JustifyRight("A", 255, '-').At(255), 'A');
}

TEST(TextTest, LeftAndRightChars) {
  struct Case {
    std::uint8_t count;
    const char* text;
    const char* left;
    const char* right;
  };
  const Case cases[] = {
      {0, "1989", "", ""},           {2, "1989", "19", "89"},
      {4, "1989", "1989", "1989"},   {9, "1989", "1989", "1989"},
      {255, "1989", "1989", "1989"}, {3, "", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LeftChars(c.count, c.text), c.left) << int(c.count) << c.text;
    EXPECT_EQ(RightChars(c.count, c.text), c.right) << int(c.count) << c.text;
  }
}

TEST(TextTest, CaseTouchesOnlyAsciiLetters) {
  const std::string mixed("aZ@[`{09 \x80\xE4\xC4\t");
  EXPECT_EQ(UpperText(Text(mixed)).str(),
            std::string("AZ@[`{09 \x80\xE4\xC4\t"));
  EXPECT_EQ(LowerText(Text(mixed)).str(),
            std::string("az@[`{09 \x80\xE4\xC4\t"));
  EXPECT_EQ(UpperText("").str(), "");
  EXPECT_EQ(LowerText("Hello World").str(), "hello world");
}

TEST(TextTest, ProperText) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"HELLO WORLD", "Hello World"},
      {"4you", "4You"},
      {"(hello) world", "(Hello) World"},
      {"well-known east", "Well-known East"},
      {"NORTH-WEST HUB", "North-west Hub"},
      {"", ""},
      {"  two  blanks", "  Two  Blanks"},
      {"a\tb c", "A\tb C"},  // a tab does not start a word
      {"123 456", "123 456"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProperText(c.text), c.expected) << c.text;
  }
}

TEST(TextTest, TrimChar) {
  struct Case {
    char c;
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {' ', "  a b  ", "a b"},
      {'0', "000", ""},
      {'0', "0100", "1"},
      {' ', "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TrimChar(c.c, c.text), c.expected)
        << " '" << c.c << "' " << c.text;
  }
}

TEST(TextTest, WordCount) {
  struct Case {
    const char* text;
    int expected;
  };
  const Case cases[] = {
      {"", 0},      {"   ", 0},    {"a\tb", 1},     {"one", 1},
      {" one ", 1}, {"a b  c", 3}, {"  ab  cd", 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WordCount(c.text), c.expected) << c.text;
  }
  std::string most;
  for (int i = 0; i < 128; ++i) most += "x ";
  EXPECT_EQ(WordCount(Text(most)), 128);  // cut to 255: the last blank goes
}

TEST(TextTest, Words) {
  struct Case {
    std::uint8_t first;
    std::uint8_t count;
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {2, 1, "NET 170", "170"},
      {2, 1, "NET 170  2", "170"},
      {2, 1, "NET 170   ", "170   "},  // the run reaches the end
      {2, 5, "A B C", "B C"},
      {4, 1, "A B C", ""},
      {0, 1, "A B C", ""},
      {2, 0, "A B C", ""},
      {1, 1, "   ", ""},
      {1, 1, "  PACKET", "PACKET"},
      {1, 1, "", ""},
      {2, 2, "AREA  SDN  Files here ", "SDN  Files"},
      {2, 255, "ORIGIN  A  B ", "A  B "},
      {1, 255, "x", "x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Words(c.first, c.count, c.text), c.expected)
        << int(c.first) << "," << int(c.count) << " '" << c.text << "'";
  }
}

TEST(TextTest, IntText) {
  struct Case {
    std::int32_t value;
    const char* expected;
  };
  const Case cases[] = {
      {-5, "-5"},
      {0, "0"},
      {7, "7"},
      {1989, "1989"},
      {2147483647, "2147483647"},
      {-2147483647 - 1, "-2147483648"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IntText(c.value), c.expected) << c.value;
  }
}

TEST(TextTest, TwoDigits) {
  struct Case {
    std::int32_t value;
    const char* expected;
  };
  const Case cases[] = {{0, "00"}, {7, "07"}, {59, "59"}, {123, "12"}};
  for (const auto& c : cases) {
    EXPECT_EQ(TwoDigits(c.value), c.expected) << c.value;
  }
}

TEST(TextTest, RealText) {
  struct Case {
    double value;
    std::uint8_t decimals;
    const char* expected;
  };
  const Case cases[] = {
      {1.5, 2, "1.50"},
      {0.004, 2, "0.00"},
      {0.005, 2, "0.01"},
      {0.125, 2, "0.13"},
      {1.005, 2, "1.01"},  // decided on the decimal value, not the binary one
      {2.675, 2, "2.68"},
      {1234.567, 2, "1234.57"},
      {0, 2, "0.00"},
      {9.995, 2, "10.00"},
      {99.5, 0, "100"},
      {2.5, 0, "3"},
      {0.4, 0, "0"},
      {-1.5, 2, "-1.50"},
      {-2.5, 0, "-3"},
      {-0.004, 2, "0.00"},  // rounds to zero: no sign
      {-0.0, 2, "0.00"},
      {1.0 / 3.0, 11, "0.33333333333"},
      {1.0 / 3.0, 12, "0.33333333333"},
      {123456789.0, 1, "123456789.0"},
      {1e15, 0, "1000000000000000"},
      {1e20, 2, "100000000000000000000.00"},
      {1e-20, 11, "0.00000000000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RealText(c.value, c.decimals), c.expected)
        << c.value << " with " << int(c.decimals);
  }
}

TEST(TextTest, RealTextOfTheLargestValueIsCutNotCrashed) {
  Text huge = RealText(1.7976931348623157e308, 2);
  EXPECT_EQ(huge.size(), 255u);
  EXPECT_EQ(LeftChars(15, huge), "179769313486232");
  EXPECT_EQ(RightChars(240, huge), Text(std::string(240, '0')));
}

TEST(TextTest, TextInt) {
  struct Case {
    const char* text;
    int expected;
    bool number = true;  // IsNumberText: read as a number, not as 0
  };
  const Case cases[] = {
      {"0", 0},
      {"-$0", 0},
      {"170", 170},
      {"  -5", -5},
      {"+12", 12},
      {"$1F", 31},
      {"$1f", 31},
      {"-$10", -16},
      {"0007", 7},
      {"12 ", 0, false},
      {"1.5", 0, false},
      {"+", 0, false},
      {"-", 0, false},
      {"$", 0, false},
      {"-$", 0, false},
      {"0x1F", 0, false},
      {"   ", 0, false},
      {"", 0, false},
      {"1 2", 0, false},
      {"--1", 0, false},
      {"$G", 0, false},
      {"\t1", 0, false},  // only blanks are skipped
      {"65537", 1},
      {"65536", 0},  // a number: its low 16 bits
      {"40000", -25536},
      {"32767", 32767},
      {"-32768", -32768},
      {"2147483647", -1},
      {"2147483648", 0, false},  // too large: not a number
      {"-2147483648", 0, false},
      {"99999999999999999999", 0, false},
      {"$FFFFFFFF", -1},
      {"$0000000012345", 0x2345},
      {"$100000000", 0, false},  // more than 32 bits
      {"$8000", -32768},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextInt(c.text), c.expected) << "'" << c.text << "'";
    EXPECT_EQ(IsNumberText(c.text), c.number) << "'" << c.text << "'";
  }
  EXPECT_EQ(TextInt(Text(std::string("1\0", 2))), 0);
  EXPECT_FALSE(IsNumberText(Text(std::string("1\0", 2))));
}

TEST(TextTest, TextPosition) {
  struct Case {
    const char* needle;
    const char* text;
    int expected;
  };
  const Case cases[] = {
      {"B", "ABC", 2}, {"BC", "ABCBC", 2}, {"A", "ABC", 1},    {"x", "ABC", 0},
      {"", "ABC", 0},  {"A", "", 0},       {"ABCD", "ABC", 0}, {"C", "ABC", 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextPosition(c.needle, c.text), c.expected)
        << c.needle << " in " << c.text;
  }
  EXPECT_EQ(TextPosition("z", Text(std::string(254, 'a') + "z")), 255);
}

}  // namespace
}  // namespace toval::text
