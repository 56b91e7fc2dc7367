/*
 * Checks the checksum against fixed values, then in two pieces against the whole, and the
 * hexadecimal reader with texts it takes and refuses.
 */
#include "support/crc32.h"

#include <gtest/gtest.h>

#include <string>

namespace toval::crc32 {
namespace {

// No bytes give 0 because the start and final values cancel out. The single NUL needs its explicit
// length, or the string would be empty.
TEST(Crc32Test, KnownValues) {
  const struct {
    std::string bytes;
    std::uint32_t crc;
  } cases[] = {
      {"", 0x00000000u},
      {"a", 0xE8B7BE43u},
      {"123456789", 0xCBF43926u},  // the check value of the standard
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
      {std::string("\0", 1), 0xD202EF8Du},
      {std::string(1024, 'x'), 0x48D7F063u},
      {"\xff\xfe\x80", 0x265EA2ECu},  // bytes above 127
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Of(c.bytes), c.crc) << c.bytes.size() << " bytes";
  }
}

TEST(Crc32Test, PiecesGiveTheSameValueAsTheWhole) {
  const std::string whole = "File echoes travel with a TIC file beside them";
  // The first and last cuts leave one piece empty, so Update must hand back its running value
  // unchanged when it gets no bytes.
  for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
    const std::uint32_t running =
        Update(Update(kStart, whole.substr(0, cut)), whole.substr(cut));
    EXPECT_EQ(Finish(running), Of(whole)) << "cut at " << cut;
  }
}

TEST(Crc32Test, ParseHex) {
  const struct {
    const char* text;
    bool ok;
    std::uint32_t value;
  } cases[] = {
      {"CBF43926", true, 0xCBF43926u},
      {"cbf43926", true, 0xCBF43926u},
      {"CbF4", true, 0xCBF4u},
      {"0", true, 0},
      {"00000000", true, 0},
      {"FFFFFFFF", true, 0xFFFFFFFFu},
      {"", false, 0},
      {"123456789", false, 0},
      {"0x1234", false, 0},
      {"12 34", false, 0},
      {"1234567G", false, 0},
      {"-1", false, 0},
  };
  for (const auto& c : cases) {
    // A filler that differs from every expected value, so the test sees whether a refused text
    // left it alone.
    std::uint32_t value = 0x5A5A5A5Au;
    EXPECT_EQ(ParseHex(c.text, value), c.ok) << c.text;
    EXPECT_EQ(value, c.ok ? c.value : 0x5A5A5A5Au) << c.text;
  }
}

}  // namespace
}  // namespace toval::crc32
