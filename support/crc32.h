// CRC-32 as zip, PNG and the file echoes' TIC files use it (reflected
// polynomial 0xEDB88320, start and final value all ones).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace toval::crc32 {

// The running value before the first byte.
inline constexpr std::uint32_t kStart = 0xFFFFFFFFu;

// The running value after `bytes`, from the running value `crc`.
std::uint32_t Update(std::uint32_t crc, std::string_view bytes);

// The CRC-32 of a running value that has taken every byte.
inline std::uint32_t Finish(std::uint32_t crc) { return crc ^ 0xFFFFFFFFu; }

// The CRC-32 of the bytes.
std::uint32_t Of(std::string_view bytes);

// Reads the value a TIC file gives: one to eight hexadecimal digits, any
// case, nothing else. Gives false for any other text.
bool ParseHex(std::string_view text, std::uint32_t& value);

}  // namespace toval::crc32
