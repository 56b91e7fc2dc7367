// Little-endian helpers for the FidoNet byte layouts.
#pragma once

#include <cstdint>
#include <string>

namespace toval::little_endian {

// Appends the 16-bit value low byte first.
inline void PutWord(std::string& out, std::uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

inline void PutWord(std::string& out, std::int16_t value) {
  PutWord(out, static_cast<std::uint16_t>(value));
}

// Appends `count` NUL bytes.
inline void PutZeros(std::string& out, std::size_t count) {
  out.append(count, '\0');
}

}  // namespace toval::little_endian
