/*
 * Checks the text helpers by running tables of inputs through them and comparing with written-out
 * results; a failed row prints its input. RealText is checked twice: against tables of chosen
 * values, and against LibraryRealText, a second implementation built on snprintf's digits.
 * Disagreements links the two: its Check formats a value both ways and counts mismatches, and the
 * two sweep tests require that count to be zero. Both sweeps seed their generators with constants,
 * so a failure comes back on the next run with the same standard library.
 */
#include "support/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace toval::text {
namespace {

struct FieldCase {
  const char* text;
  std::uint8_t width;
  char fill;
  // A std::string rather than a char pointer, so that a result padded with '\0' can be compared in
  // full; such rows must pass the length themselves, or the string would end at the first NUL.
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
    // A uint8_t streams as a character, so the width is cast to int to appear as a number in the
    // failure message.
    EXPECT_EQ(JustifyLeft(c.text, c.width, c.fill).str(), c.expected)
        << c.text << " in " << int(c.width);
  }
}

TEST(TextTest, JustifyRight) {
  // The literal in the last row is split in two because "\05" would be read as one octal escape,
  // leaving two characters instead of three.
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
  // 255 is the largest width a uint8_t can carry. At counts from 1, so At(255) is the last
  // character, where right justification puts the text.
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
  // A count beyond the length gives the whole text from either side, as with 9 and 255 on "1989".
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
  // '@', '[', '`' and '{' are the direct neighbours of the ASCII letter ranges, so a bound that is
  // off by one shows here. The bytes E4 and C4 differ by 20 hex, the same distance as between the
  // cases of a letter, and must still stay unchanged.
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
  // A blank starts a word, and the first letter in it is raised even behind other characters, as
  // in "4you" and "(hello)". A hyphen does not start a word, so "NORTH-WEST" gives "North-west".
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
  // Trimming works on both ends and leaves inner characters alone: "0100" loses one zero in front
  // and two behind, while "000" shrinks to nothing.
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
  // Words are numbered from 1, and a first or count of 0 gives an empty text. Blanks between the
  // chosen words are kept as they stand. Blanks behind the last one are dropped if another word
  // follows, but kept if the run reaches the end: "NET 170  2" gives "170", "NET 170   " gives
  // "170   ".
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
  // The smallest value has no positive counterpart in 32 bits, so code that negates first to get
  // the digits would overflow on it. It is written as a subtraction because 2147483648 does not
  // fit an int.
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
  // A value of three digits keeps its left two, the same result JustifyRight gives for "123" in a
  // field of 2.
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
  // Halves round away from zero, so 2.5 gives "3" and -2.5 gives "-3". The double nearest 1.005
  // lies slightly below it, but at fifteen digits it reads 1.00500000000000, which then rounds up
  // to "1.01". Asking for 12 decimals gives the same 11 as asking for 11.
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
  // The full text would have 309 digits before the point, then the point and two decimals: 312
  // characters. The cut to 255 leaves the fifteen significant digits and 240 of the zeros that
  // follow them.
  Text huge = RealText(1.7976931348623157e308, 2);
  EXPECT_EQ(huge.size(), 255u);
  EXPECT_EQ(LeftChars(15, huge), "179769313486232");
  EXPECT_EQ(RightChars(240, huge), Text(std::string(240, '0')));
}

// Exact binary ties at the fifteenth digit go to the even digit, a value
// just past one goes up; the decimal places then round half up.
TEST(TextTest, RealTextRoundsTheExactValueToFifteenDigits) {
  struct Case {
    double value;
    std::uint8_t decimals;
    const char* expected;
  };
  // Two roundings follow each other. 1000000000000005 has sixteen digits; the tie at the fifteenth
  // goes to the even 0, while ...015 goes up to ...020. 1234567890123.125 has thirteen digits
  // before the point, so the fifteenth is already the second decimal and the tie gives .12.
  // 4.999999999999999e-12 becomes 5.00000000000000e-12 first, and only then rounds up at the
  // eleventh place.
  const Case cases[] = {
      {1000000000000005.0, 0, "1000000000000000"},
      {1000000000000015.0, 0, "1000000000000020"},
      {1000000000000005.125, 0, "1000000000000010"},
      {1234567890123.125, 2, "1234567890123.12"},
      {1234567890123.375, 2, "1234567890123.38"},
      {std::nextafter(1234567890123.125, 2e12), 2, "1234567890123.13"},
      {0.124999999999999, 2, "0.12"},
      {0.12499999999999951, 2, "0.13"},  // 0.125000000000000 in 15 digits
      {999999.9999999995, 2, "1000000.00"},
      {999.9999999999995, 11, "1000.00000000000"},  // carries into 10^3
      {4.9999999999999e-12, 11, "0.00000000000"},
      {4.999999999999999e-12, 11, "0.00000000001"},
      {1e-13, 11, "0.00000000000"},
      {0.5, 0, "1"},
      {1267650600228229401496703205376.0, 2,  // 2^100
       "1267650600228230000000000000000.00"},
      {std::nextafter(1267650600228229401496703205376.0, 0.0), 2,
       "1267650600228230000000000000000.00"},
      // The longest download times: 2147483647 bytes at each rate.
      {2147483647 / 112.95 / 60.0, 2, "316878.21"},
      {2147483647 / 227.87 / 60.0, 2, "157069.36"},
      {2147483647 / 945.17 / 60.0, 2, "37867.68"},
      {1 / 945.17 / 60.0, 2, "0.00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RealText(c.value, c.decimals), c.expected)
        << c.value << " with " << int(c.decimals);
  }
}

// RealText as it was first written: the C library's 15 digits, then the
// decimal places rounded half up on them.
std::string LibraryRealText(double value, int places) {
  // Holds the value times 10^places as a whole number without a point; empty stands for zero. For
  // 2.675 with 2 places the mantissa is "267500000000000" and three digits are kept: "267", raised
  // to "268" by the 5 behind them, then written as "2.68".
  std::string digits;
  double magnitude = std::fabs(value);
  if (magnitude != 0) {
    char form[64];
    // The form is one digit, the point, fourteen digits, 'e' and a signed exponent. The fraction
    // therefore starts at index 2 and the exponent's sign stands at index 17.
    std::snprintf(form, sizeof form, "%.14e", magnitude);
    std::string mantissa = std::string(1, form[0]) + std::string(form + 2, 14);
    // Exponent plus one digits stand before the point, and the decimal places add to them. The sum
    // can be negative for tiny values: 1e-13 with 11 places gives -1, and digits stays empty.
    int kept = std::atoi(form + 17) + places + 1;
    if (kept >= 15) {
      // The wanted places reach past the fifteen digits, so there is nothing to round and zeros
      // fill the rest: 1e20 with 2 places keeps 23 digits, eight of them added here.
      digits = mantissa + std::string(static_cast<std::size_t>(kept - 15), '0');
    } else if (kept >= 0) {
      digits = mantissa.substr(0, static_cast<std::size_t>(kept));
      // With kept at 0 the first mantissa digit alone decides. For 0.005 with 2 places it is '5',
      // so the empty digits become "1" and later "0.01".
      if (mantissa[static_cast<std::size_t>(kept)] >= '5') {
        std::size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
        // Reached when each kept digit was a 9 or none was kept; the carry then needs a new
        // leading digit. 9.995 with 2 places goes from "999" over "000" to "1000", printed as
        // "10.00".
        if (i == 0) {
          digits.insert(digits.begin(), '1');
        } else {
          ++digits[i - 1];
        }
      }
    }
  }
  // Must be settled before the padding below, which would make digits non-empty. The mantissa
  // starts with a nonzero digit, so digits that are not empty never stand for zero, and a value
  // rounded to zero loses its sign.
  bool negative = value < 0 && !digits.empty();
  // Pads to one digit more than the decimal places, so that a digit stands before the point: "1"
  // with 2 places becomes "001".
  if (digits.size() < static_cast<std::size_t>(places) + 1) {
    digits.insert(0, static_cast<std::size_t>(places) + 1 - digits.size(), '0');
  }
  if (places > 0) {
    digits.insert(digits.size() - static_cast<std::size_t>(places), 1, '.');
  }
  if (negative) digits.insert(digits.begin(), '-');
  // Passing through Text applies the same 255-character limit that RealText's result has, so long
  // values compare equal.
  return Text(digits).str();
}

// Counts the values on which RealText and the library form differ, showing
// the first few.
class Disagreements {
 public:
  void Check(double value, int places) {
    std::string ours = RealText(value, static_cast<std::uint8_t>(places)).str();
    std::string theirs = LibraryRealText(value, places);
    if (ours == theirs) return;
    // The count goes on after five reports, so a broad mismatch does not flood the output but its
    // extent still shows in the final check.
    if (++count_ <= 5) {
      // The hexadecimal form shows the exact double; the default six digits could not tell
      // neighbouring values apart.
      ADD_FAILURE() << std::hexfloat << value << std::defaultfloat << " ("
                    << value << ") with " << places << ": " << ours
                    << " against " << theirs;
    }
  }
  int count() const { return count_; }

 private:
  int count_ = 0;
};

TEST(TextTest, RealTextGivesTheLibraryDigitsOnDownloadTimes) {
  Disagreements found;
  const double rates[] = {112.95, 227.87, 945.17};
  for (double cps : rates) {
    for (std::int32_t size = 0; size <= 300000; ++size) {
      found.Check(size / cps / 60.0, 2);
    }
  }
  std::mt19937_64 random(27);
  std::uniform_int_distribution<std::int32_t> any_size(0, 2147483647);
  for (int i = 0; i < 300000; ++i) {
    // Drawn once and used with all three rates, so each random size is tried at each of them.
    const std::int32_t size = any_size(random);
    for (double cps : rates) found.Check(size / cps / 60.0, 2);
  }
  EXPECT_EQ(found.count(), 0);
}

TEST(TextTest, RealTextGivesTheLibraryDigitsOnAnyDouble) {
  Disagreements found;
  std::mt19937_64 random(1989);
  // Every bit pattern of a mantissa, binary exponents from far below the
  // smallest digit shown to far above the exact range, both signs.
  std::uniform_int_distribution<int> exponent(-60, 120);
  std::uniform_int_distribution<int> places(0, 11);
  for (int i = 0; i < 600000; ++i) {
    // A power of two that sets the binary exponent. The next statement takes 53 random bits as a
    // fraction below 1 and spreads them from this unit up to twice the unit.
    const double unit = std::ldexp(1.0, exponent(random));
    const double value =
        std::ldexp(static_cast<double>(random() >> 11), -53) * unit + unit;
    found.Check((i & 1) != 0 ? -value : value, places(random));
  }
  // Values a few steps around each power of ten and each half of one, where
  // the digits carry or a tie is decided.
  for (int power = -14; power <= 31; ++power) {
    // Halves matter because 0.5 times a power of ten is where rounding at a decimal place turns
    // from down to up.
    for (double edge : {std::pow(10.0, power), 0.5 * std::pow(10.0, power)}) {
      double below = edge;
      double above = edge;
      for (int step = 0; step < 64; ++step) {
        for (int p = 0; p <= 11; ++p) {
          found.Check(below, p);
          found.Check(above, p);
        }
        // nextafter moves by one representable double, its second argument giving just the
        // direction. The inner loop thus covers the edge itself and 63 neighbours on each side.
        below = std::nextafter(below, 0.0);
        above = std::nextafter(above, 1e300);
      }
    }
  }
  EXPECT_EQ(found.count(), 0);
}

TEST(TextTest, TextInt) {
  struct Case {
    const char* text;
    int expected;
    // Rows that leave this out take true. It separates "0", which is a number, from texts such as
    // "1.5" that give 0 because they are not.
    bool number = true;  // IsNumberText: read as a number, not as 0
  };
  // The number is read in 32 bits and its low 16 are taken as signed: 40000 gives 40000 - 65536 =
  // -25536. Decimal digits may reach 2147483647 whatever the sign, so "-2147483648" is refused,
  // while hexadecimal goes up to $FFFFFFFF. Leading zeros do not count towards that limit.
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
  // The explicit length carries the NUL into the Text; a plain literal would end before it and
  // read as the number 1.
  EXPECT_EQ(TextInt(Text(std::string("1\0", 2))), 0);
  EXPECT_FALSE(IsNumberText(Text(std::string("1\0", 2))));
}

TEST(TextTest, TextPosition) {
  struct Case {
    const char* needle;
    const char* text;
    int expected;
  };
  // Positions count from 1 and the first match wins: "BC" in "ABCBC" gives 2, not 4. An empty
  // needle gives 0, the same as no match.
  const Case cases[] = {
      {"B", "ABC", 2}, {"BC", "ABCBC", 2}, {"A", "ABC", 1},    {"x", "ABC", 0},
      {"", "ABC", 0},  {"A", "", 0},       {"ABCD", "ABC", 0}, {"C", "ABC", 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextPosition(c.needle, c.text), c.expected)
        << c.needle << " in " << c.text;
  }
  // A match on the last character of a full Text, the highest position there can be.
  EXPECT_EQ(TextPosition("z", Text(std::string(254, 'a') + "z")), 255);
}

}  // namespace
}  // namespace toval::text
