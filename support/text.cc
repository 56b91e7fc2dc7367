#include "support/text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "support/ascii.h"

namespace toval::text {
namespace {

constexpr char kBlank = ' ';

// The text from position `from` to position `to` (both from 1, inclusive);
// empty when `to` lies before `from`.
Text Slice(const Text& text, std::size_t from, std::size_t to) {
  if (from < 1 || to < from || from > text.size()) return Text();
  if (to > text.size()) to = text.size();
  return Text(text.view().substr(from - 1, to - from + 1));
}

// Position of the n-th word beginning at or after `start`, scanning from
// the between-words state; 0 when fewer than n words begin there. Takes n
// wider than a byte so that Words can ask for count + 1 without wrapping.
std::uint8_t NthWordStart(std::size_t start, unsigned n, const Text& text) {
  if (text.empty() || n == 0 || start == 0 || start > text.size()) return 0;
  bool between = true;
  unsigned found = 0;
  for (std::size_t pos = start; pos <= text.size(); ++pos) {
    if (text.At(pos) == kBlank) {
      between = true;
    } else if (between) {
      between = false;
      if (++found == n) return static_cast<std::uint8_t>(pos);
    }
  }
  return 0;
}

}  // namespace

Text JustifyLeft(const Text& text, std::uint8_t width, char fill) {
  std::string field(text.view().substr(0, width));
  field.resize(width, fill);
  return Text(field);
}

Text JustifyRight(const Text& text, std::uint8_t width, char fill) {
  if (text.size() >= width) return Text(text.view().substr(0, width));
  std::string field(width - text.size(), fill);
  field.append(text.view());
  return Text(field);
}

Text LeftChars(std::uint8_t count, const Text& text) {
  return Text(text.view().substr(0, count));
}

Text RightChars(std::uint8_t count, const Text& text) {
  if (count >= text.size()) return text;
  return Text(text.view().substr(text.size() - count));
}

Text UpperText(const Text& text) { return Text(ascii::Raised(text.view())); }

Text LowerText(const Text& text) {
  Text result = text;
  for (std::size_t pos = 1; pos <= result.size(); ++pos) {
    result.Set(pos, ascii::Lower(result.At(pos)));
  }
  return result;
}

Text ProperText(const Text& text) {
  Text result = LowerText(text);
  bool word_start = true;
  for (std::size_t pos = 1; pos <= result.size(); ++pos) {
    char c = result.At(pos);
    if (word_start) {
      // Digits and punctuation before the first letter keep the flag, so
      // "4you" still gets its capital.
      if (ascii::IsLetter(c)) {
        result.Set(pos, ascii::Upper(c));
        word_start = false;
      }
    } else if (c == kBlank) {
      word_start = true;
    }
  }
  return result;
}

Text TrimChar(char c, const Text& text) {
  std::string_view rest = text.view();
  while (!rest.empty() && rest.front() == c) rest.remove_prefix(1);
  while (!rest.empty() && rest.back() == c) rest.remove_suffix(1);
  return Text(rest);
}

std::uint8_t WordCount(const Text& text) {
  std::uint8_t count = 0;
  bool between = true;
  for (char c : text.view()) {
    if (c == kBlank) {
      between = true;
    } else if (between) {
      between = false;
      ++count;  // at most 128 word beginnings fit in 255 characters
    }
  }
  return count;
}

Text Words(std::uint8_t first, std::uint8_t count, const Text& text) {
  if (text.empty()) return Text();
  std::size_t begin = NthWordStart(1, first, text);
  if (begin == 0) return Text();
  std::size_t next = NthWordStart(begin, count + 1u, text);
  std::size_t end = text.size();
  if (next != 0) {
    end = next - 1;
    while (end >= 1 && text.At(end) == kBlank) --end;
  }
  return Slice(text, begin, end);
}

Text IntText(std::int32_t value) {
  // Widened first so that -2147483648 has a magnitude to print.
  std::int64_t wide = value;
  std::uint64_t magnitude = static_cast<std::uint64_t>(wide < 0 ? -wide : wide);
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits.insert(digits.begin(), '-');
  return Text(digits);
}

Text TwoDigits(std::int32_t value) {
  return JustifyRight(IntText(value), 2, '0');
}

namespace {

constexpr int kSignificantDigits = 15;
constexpr std::uint8_t kMaxDecimals = 11;

// Adds one to the decimal digit string, growing it on a carry out.
void IncrementDigits(std::string& digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
}

// The magnitude of `value` in units of 10^-decimals, as decimal digits
// without leading zeros (empty for zero), rounded half away from zero on
// the value's 15-digit decimal form.
std::string ScaledDigits(double magnitude, int decimals) {
  if (magnitude == 0) return std::string();
  char form[64];
  std::snprintf(form, sizeof form, "%.*e", kSignificantDigits - 1, magnitude);
  // form is "d.dddddddddddddde[+-]x..."
  std::string mantissa;
  mantissa.push_back(form[0]);
  mantissa.append(form + 2, kSignificantDigits - 1);
  int exponent = std::atoi(form + kSignificantDigits + 2);
  // Digits with weight 10^-decimals or more are kept; the next one decides.
  int kept = exponent + decimals + 1;
  if (kept < 0) return std::string();
  std::string digits;
  if (kept >= kSignificantDigits) {
    digits = mantissa;
    digits.append(static_cast<std::size_t>(kept - kSignificantDigits), '0');
    return digits;
  }
  digits = mantissa.substr(0, static_cast<std::size_t>(kept));
  if (mantissa[static_cast<std::size_t>(kept)] >= '5') IncrementDigits(digits);
  return digits;
}

}  // namespace

Text RealText(double value, std::uint8_t decimals) {
  if (std::isnan(value)) return Text("NAN");
  if (std::isinf(value)) return Text(value < 0 ? "-INF" : "INF");
  int places = decimals > kMaxDecimals ? kMaxDecimals : decimals;
  std::string digits = ScaledDigits(std::fabs(value), places);
  bool negative = value < 0 && !digits.empty();
  if (digits.size() < static_cast<std::size_t>(places) + 1) {
    digits.insert(0, static_cast<std::size_t>(places) + 1 - digits.size(), '0');
  }
  if (places > 0) {
    digits.insert(digits.size() - static_cast<std::size_t>(places), 1, '.');
  }
  if (negative) digits.insert(digits.begin(), '-');
  return Text(digits);
}

namespace {

// Reads the digits at the front of `rest` as a decimal (base 10, at most
// 2147483647) or hexadecimal (base 16, at most 32 bits) magnitude. False
// when there are no digits, something follows them, or the value is too
// large.
bool ReadMagnitude(std::string_view rest, unsigned base,
                   std::uint32_t& magnitude) {
  if (rest.empty()) return false;
  const std::uint64_t limit = base == 10 ? 2147483647u : 0xFFFFFFFFu;
  std::uint64_t value = 0;
  for (char c : rest) {
    int digit = base == 10 ? (c >= '0' && c <= '9' ? c - '0' : -1)
                           : ascii::HexDigitValue(c);
    if (digit < 0) return false;
    value = value * base + static_cast<unsigned>(digit);
    if (value > limit) return false;
  }
  magnitude = static_cast<std::uint32_t>(value);
  return true;
}

// The value of a decimal or "$"-hexadecimal text with optional blanks and
// sign in front; false when the text is not such a number.
bool ReadInt(const Text& text, std::int16_t& value) {
  std::string_view rest = text.view();
  while (!rest.empty() && rest.front() == kBlank) rest.remove_prefix(1);
  bool negative = false;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  unsigned base = 10;
  if (!rest.empty() && rest.front() == '$') {
    base = 16;
    rest.remove_prefix(1);
  }
  std::uint32_t magnitude = 0;
  if (!ReadMagnitude(rest, base, magnitude)) return false;
  // Two's-complement negation in 32 bits, then the low 16 bits as signed.
  std::uint32_t bits = negative ? 0u - magnitude : magnitude;
  value = static_cast<std::int16_t>(static_cast<std::uint16_t>(bits & 0xFFFFu));
  return true;
}

}  // namespace

std::int16_t TextInt(const Text& text) {
  std::int16_t value = 0;
  return ReadInt(text, value) ? value : 0;
}

bool IsNumberText(const Text& text) {
  std::int16_t value = 0;
  return ReadInt(text, value);
}

std::uint8_t TextPosition(const Text& needle, const Text& text) {
  if (needle.empty()) return 0;
  std::size_t found = text.view().find(needle.view());
  if (found == std::string_view::npos) return 0;
  return static_cast<std::uint8_t>(found + 1);
}

}  // namespace toval::text
