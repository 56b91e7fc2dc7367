/*
 * Checks the text rules with tables of inputs and expected results, mostly placed right at a
 * limit: a length that just fits beside one that is a byte or a column too long. Cases with
 * two-byte characters show where counting columns and counting bytes part. Each loop prints the
 * text or the label of the case that failed.
 */
#include "announce/tic_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace toval::announce {
namespace {

using std::string;
using Lines = std::vector<string>;

const string kAe = "\xc3\xa4";  // a with diaeresis, two bytes

TEST(Utf8Test, ValidAndMultiByte) {
  const struct {
    string text;
    bool valid, multi_byte;
  } cases[] = {
      {"plain", true, false},
      {"", true, false},
      {"Gr" + kAe + "n", true, true},
      {"\xe2\x80\x93 \xf0\x9f\x98\x80", true, true},  // three and four bytes
      {"\xb0\xb1\xb2", false, true},                  // CP437 art
      {"\xc3", false, true},                          // a lone lead byte
      {"\xc0\xaf", false, true},                      // a long form of "/"
      {"\xe0\x80\xaf", false, true},                  // the same in three
      {"\xed\xa0\x80", false, true},                  // a surrogate
      {"\xf4\x90\x80\x80", false, true},              // past U+10FFFF
      {"\x80", false, true},                          // a lone continuation
  };
  // The two answers are checked apart because they are independent: CP437 art has high bytes and
  // is not valid UTF-8, while plain ASCII is valid without any.
  for (const auto& c : cases) {
    EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.text;
    EXPECT_EQ(HasMultiByte(c.text), c.multi_byte) << c.text;
  }
}

TEST(ExpandTabsTest, ToTheNextMultipleOfEight) {
  const struct {
    string line;
    bool utf8;
    string expanded;
  } cases[] = {
      {"\tx", false, "        x"},
      {"abc\tx", false, "abc     x"},
      {"abcdefgh\tx", false, "abcdefgh        x"},
      {"a\t\tx", false, "a               x"},
      {"no tabs", false, "no tabs"},
      // A character of two bytes takes one column.
      {kAe + kAe + "\tx", true, kAe + kAe + "      x"},
      {kAe + kAe + "\tx", false, kAe + kAe + "    x"},
  };
  // The last two cases hold the same bytes. As UTF-8 they fill two columns and the tab adds six
  // blanks; as single bytes they fill four and it adds four.
  for (const auto& c : cases) {
    EXPECT_EQ(ExpandTabs(c.line, c.utf8), c.expanded) << c.line;
  }
}

TEST(WrapLineTest, NoWordIsLost) {
  const string w79(79, 'w');
  string ae40;
  // These are 40 columns but 80 bytes, exactly the byte limit, so one more character has to start
  // a new piece although the columns are far from used up.
  for (int i = 0; i < 40; ++i) ae40 += kAe;
  const struct {
    const char* what;
    string line;
    bool utf8;
    Lines pieces;
  } cases[] = {
      {"a line that fits", w79, false, {w79}},
      {"an empty line", "", false, {""}},
      {"at the last blank within 79",
       string(69, 'a') + " " + "bbbbbbbbb cc",
       false,
       {string(69, 'a') + " bbbbbbbbb", "cc"}},
      {"one more character moves the word",
       string(70, 'a') + " bbbbbbbbb",
       false,
       {string(70, 'a'), "bbbbbbbbb"}},
      {"a blank right behind 79 characters",
       w79 + " next",
       false,
       {w79, "next"}},
      {"blanks at the cut are dropped",
       string(75, 'a') + "    " + "bbbbb",
       false,
       {string(75, 'a'), "bbbbb"}},
      {"a word longer than a line split at 79",
       string(200, 'w'),
       false,
       {w79, w79, string(42, 'w')}},
      {"an indent before a long word is kept",
       "   " + string(100, 'w'),
       false,
       {"   " + string(76, 'w'), string(24, 'w')}},
      {"UTF-8 within 80 bytes, never inside a character",
       ae40 + kAe,
       true,
       {ae40, kAe}},
      {"UTF-8 at a blank", kAe + " " + ae40, true, {kAe, ae40}},
      {"79 characters of two bytes are more than a slot",
       string(40, 'a') + " " + ae40,
       true,
       {string(40, 'a'), ae40}},
  };
  // Whole vectors are compared, so a missing, extra or empty piece fails as well as a wrong one.
  // In the indent case the only blanks come before the word: cutting there would give an empty
  // piece, so the line is split at 79, which is three blanks and 76 letters, and 24 letters
  // remain.
  for (const auto& c : cases) {
    EXPECT_EQ(WrapLine(c.line, c.utf8), c.pieces) << c.what;
  }
}

TEST(SubjectTextTest, WithinTheField) {
  // One byte below the limit of 71: a blank behind it is still within the field, and with one more
  // letter the text fills the field and the blank right behind it ends the cut.
  const string a70(70, 'a');
  string ae36;
  // Byte 71 falls in the middle of the 36th character, so only 35 characters, 70 bytes, can stay.
  for (int i = 0; i < 36; ++i) ae36 += kAe;  // 72 bytes
  const struct {
    const char* what;
    string text;
    bool utf8;
    string subject;
  } cases[] = {
      {"fits", "A fine release", false, "A fine release"},
      {"trimmed, tabs made blanks", " \tName\tValue\t ", false, "Name Value"},
      {"cut at the last blank within 71", a70 + " bbb", false, a70},
      {"a blank right behind 71 bytes", a70 + "b ccc", false, a70 + "b"},
      {"no blank: cut at 71", string(100, 'x'), false, string(71, 'x')},
      {"no blank in UTF-8: cut before the character across byte 71", ae36, true,
       ae36.substr(0, 70)},
      {"blanks before the cut are dropped", "abc   " + string(70, 'x'), false,
       "abc"},
      {"no REGISTRAT rule", "Registration key generator", false,
       "Registration key generator"},
  };
  // In the case with "abc", the last blank within the limit is at offset 5. The cut leaves "abc"
  // and two blanks, and the second trim has to remove those.
  for (const auto& c : cases) {
    EXPECT_EQ(SubjectText(c.text, c.utf8), c.subject) << c.what;
  }
}

}  // namespace
}  // namespace toval::announce
