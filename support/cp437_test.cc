#include "support/cp437.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace toval::cp437 {
namespace {

// The chart of code page 437's upper half, one row of sixteen characters
// per line, 0x80 to 0xFF (the last one the no-break space), as UTF-8.
const char* const kChart[8] = {
    "ÇüéâäàåçêëèïîìÄÅ",       // 0x80
    "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",       // 0x90
    "áíóúñÑªº¿⌐¬½¼¡«»",       // 0xA0
    "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",       // 0xB0
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧",       // 0xC0
    "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",       // 0xD0
    "αßΓπΣσµτΦΘΩδ∞φε∩",       // 0xE0
    "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0",  // 0xF0
};

// The characters of a chart row, each its UTF-8 bytes.
std::vector<std::string> CharactersOf(const std::string& row) {
  std::vector<std::string> characters;
  for (std::size_t at = 0; at < row.size();) {
    std::size_t length = 1;
    while (at + length < row.size() &&
           (static_cast<unsigned char>(row[at + length]) & 0xC0) == 0x80) {
      ++length;
    }
    characters.push_back(row.substr(at, length));
    at += length;
  }
  return characters;
}

TEST(Cp437Test, EveryHighByteIsItsCharacterOfTheChart) {
  for (int row = 0; row < 8; ++row) {
    const std::vector<std::string> characters = CharactersOf(kChart[row]);
    ASSERT_EQ(characters.size(), 16u) << "row " << row;
    for (int column = 0; column < 16; ++column) {
      const char byte = static_cast<char>(0x80 + row * 16 + column);
      EXPECT_EQ(ToUtf8(std::string(1, byte)), characters[column])
          << "byte 0x" << std::hex << (0x80 + row * 16 + column);
    }
  }
}

TEST(Cp437Test, TextsInUtf8) {
  struct Case {
    const char* label;
    std::string text;
    std::string utf8;
    bool high;
  };
  const std::vector<Case> cases = {
      {"empty", "", "", false},
      {"ASCII stays", "Doorkit 2.1 ~ build", "Doorkit 2.1 ~ build", false},
      {"control bytes and DEL stay", std::string("\t\x01\x1b\x7f", 4),
       std::string("\t\x01\x1b\x7f", 4), false},
      {"a NUL stays", std::string("a\0b", 3), std::string("a\0b", 3), false},
      {"letters among ASCII", "Caf\x82 M\x81nchen", "Café München", true},
      {"box art", "\xc9\xcd\xbb", "╔═╗", true},
      {"bytes that would be UTF-8 are CP437", "\xc3\xa9", "├⌐", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(ToUtf8(c.text), c.utf8);
    EXPECT_EQ(HasHighByte(c.text), c.high);
  }
}

TEST(Cp437Test, CharacterOfTheLowHalfIsAscii) {
  EXPECT_EQ(CharacterOf('A'), U'A');
  EXPECT_EQ(CharacterOf(0x7F), char32_t{0x7F});
  EXPECT_EQ(CharacterOf(0x80), char32_t{0xC7});
  EXPECT_EQ(CharacterOf(0xFF), char32_t{0xA0});
}

}  // namespace
}  // namespace toval::cp437
