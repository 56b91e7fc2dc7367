// Text utilities: fixed-width fields, case, trimming, blank-separated words
// and number text. Pure functions; every argument is a copy, every result a
// 255-character text that the caller cuts by storing it.
#pragma once

#include <cstdint>

#include "support/short_text.h"

namespace toval::text {

// Exactly `width` characters: the text's first characters, then `fill`.
Text JustifyLeft(const Text& text, std::uint8_t width, char fill);

// Exactly `width` characters: `fill`, then the text ending at the width. A
// text longer than the width gives its first `width` characters.
Text JustifyRight(const Text& text, std::uint8_t width, char fill);

// The first `count` characters; the whole text when it is shorter.
Text LeftChars(std::uint8_t count, const Text& text);

// The last `count` characters; the whole text when it is shorter.
Text RightChars(std::uint8_t count, const Text& text);

// "a" to "z" raised to "A" to "Z"; every other byte unchanged.
Text UpperText(const Text& text);

// "A" to "Z" lowered to "a" to "z"; every other byte unchanged.
Text LowerText(const Text& text);

// The text lowered, then the first letter after the start or after a blank
// raised ("4you" gives "4You").
Text ProperText(const Text& text);

// The text without its leading and trailing `c`.
Text TrimChar(char c, const Text& text);

// Number of blank-separated words.
std::uint8_t WordCount(const Text& text);

// The run of `count` words beginning with word `first`, blanks between them
// as they stand; runs to the end of the text when fewer words follow.
Text Words(std::uint8_t first, std::uint8_t count, const Text& text);

// Decimal text of the value: digits, "-" in front when negative.
Text IntText(std::int32_t value);

// The value in two digits, "0" in front of one digit, as dates and times
// show their fields; a longer number gives its first two characters.
Text TwoDigits(std::int32_t value);

// Fixed-point text with `decimals` (0 to 11) digits after the point, halves
// rounded away from zero on the decimal value: the value's 15 significant
// digits, themselves rounded to nearest, an exact half to the even digit.
Text RealText(double value, std::uint8_t decimals);

// The 16-bit value of a decimal or "$"-hexadecimal text; 0 when the text is
// not a number.
std::int16_t TextInt(const Text& text);

// True when TextInt reads the text as a number; false when it gives 0
// because the text is none (empty, letters, anything behind the digits).
bool IsNumberText(const Text& text);

// Position (from 1) of the first occurrence of `needle` in `text`, or 0.
std::uint8_t TextPosition(const Text& needle, const Text& text);

}  // namespace toval::text
