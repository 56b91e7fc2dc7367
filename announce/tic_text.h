// The text rules of a TIC's description: UTF-8 or not, tabs, the wrap of
// long lines and the cut of the subject.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace toval::announce {

// Longest text line in characters, and in bytes (the slots of the
// announcement text hold 80).
inline constexpr std::size_t kWrapColumns = 79;
inline constexpr std::size_t kWrapBytes = 80;
// Bytes of the subject field before its closing NUL.
inline constexpr std::size_t kSubjectBytes = 71;

// True when `text` is valid UTF-8 (shortest forms, no surrogates, nothing
// past U+10FFFF).
bool IsValidUtf8(std::string_view text);

// True when `text` holds a byte above 127: with valid UTF-8, a character
// of more than one byte.
bool HasMultiByte(std::string_view text);

// The bytes of the character that starts at `at`: one unless `utf8`.
std::size_t CharBytes(std::string_view text, std::size_t at, bool utf8);

// Each tab made blanks up to the next multiple of 8 columns, a column
// being a character (a byte unless `utf8`).
std::string ExpandTabs(std::string_view line, bool utf8);

// The line as lines of at most kWrapColumns characters and kWrapBytes
// bytes: cut at the last blank that keeps the piece within both (the
// blanks there dropped), or, where a word alone is longer, inside it;
// never inside a UTF-8 character. A line that fits is its own one piece.
std::vector<std::string> WrapLine(std::string_view line, bool utf8);

// The subject made of `text`: tabs made blanks, blanks trimmed at both
// ends, and cut at the last blank that keeps it within kSubjectBytes (at
// that many bytes, never inside a UTF-8 character, when no blank does).
std::string SubjectText(std::string_view text, bool utf8);

}  // namespace toval::announce
