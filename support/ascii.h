// Case as DOS knows it: only "A"-"Z" and "a"-"z" have two cases; every
// other byte, those above 127 among them, has one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace toval::ascii {

constexpr char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool IsLetter(char c) { return Upper(c) != Lower(c); }

// The value of a hexadecimal digit ("0"-"9", "A"-"F" in either case), or -1.
constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char upper = Upper(c);
  return upper >= 'A' && upper <= 'F' ? upper - 'A' + 10 : -1;
}

// `text` with every letter raised.
inline std::string Raised(std::string_view text) {
  std::string raised(text);
  for (char& c : raised) c = Upper(c);
  return raised;
}

// True when `a` and `b` differ at most in the case of their letters.
inline bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

}  // namespace toval::ascii
