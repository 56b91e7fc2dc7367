/*
 * Computes CRC-32 one byte at a time with a table built at compile time, and reads a value from
 * hexadecimal text. Update carries the running value from piece to piece; Of handles bytes held as
 * a whole.
 */
#include "support/crc32.h"

#include <array>

namespace toval::crc32 {
namespace {

constexpr std::uint32_t kPolynomial = 0xEDB88320u;

// Entry n is n after eight shifts, with the polynomial mixed in whenever a 1 drops out: 0x80
// becomes 1 after seven shifts and 0xEDB88320 after the eighth.
constexpr std::array<std::uint32_t, 256> MakeTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int bit = 0; bit < 8; ++bit) {
      c = (c & 1) != 0 ? kPolynomial ^ (c >> 1) : c >> 1;
    }
    table[n] = c;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kTable = MakeTable();

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::uint32_t Update(std::uint32_t crc, std::string_view bytes) {
  for (const char byte : bytes) {
    crc = kTable[(crc ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (crc >> 8);
  }
  return crc;
}

std::uint32_t Of(std::string_view bytes) {
  return Finish(Update(kStart, bytes));
}

bool ParseHex(std::string_view text, std::uint32_t& value) {
  if (text.empty() || text.size() > 8) return false;
  std::uint32_t result = 0;
  for (const char c : text) {
    const int digit = HexDigit(c);
    if (digit < 0) return false;
    result = (result << 4) | static_cast<std::uint32_t>(digit);
  }
  // Stored only after the last digit, so refused text leaves `value` unchanged.
  value = result;
  return true;
}

}  // namespace toval::crc32
