#include "support/text.h"

#include <array>
#include <bit>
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

__extension__ using Wide = unsigned __int128;

constexpr std::uint64_t kTenTo14 = 100000000000000u;
constexpr std::uint64_t kTenTo15 = 1000000000000000u;

// A positive value rounded to 15 significant digits: `digits` from 10^14 to
// 10^15 - 1, worth digits * 10^(exponent - 14).
struct Significand {
  std::uint64_t digits = 0;
  int exponent = 0;
};

constexpr std::array<std::uint64_t, 20> kPowersOfTen = [] {
  std::array<std::uint64_t, 20> powers{};
  std::uint64_t power = 1;
  for (auto& p : powers) {
    p = power;
    power *= 10;
  }
  return powers;
}();

constexpr int kMostFives = 29;
constexpr std::array<Wide, kMostFives + 1> kPowersOfFive = [] {
  std::array<Wide, kMostFives + 1> powers{};
  Wide power = 1;
  for (auto& p : powers) {
    p = power;
    power *= 5;
  }
  return powers;
}();

// The range whose 15 digits the integer arithmetic below gets exactly. Below
// it every allowed number of decimals shows zero; above it lie no download
// times, and the C library gives the digits.
constexpr double kSmallestExact = 1e-13;
constexpr double kBeyondExact = 1267650600228229401496703205376.0;  // 2^100

struct Fraction {
  Wide numerator = 0;
  Wide denominator = 1;
};

// mantissa * 2^binary_exponent * 10^(14 - exponent), exactly; both parts fit
// for a magnitude in the exact range and an exponent at most one off its
// own.
Fraction Scaled(std::uint64_t mantissa, int binary_exponent, int exponent) {
  const int fives = 14 - exponent;
  Fraction f;
  if (fives >= 0) {
    // 10^k = 5^k * 2^k: the fives go into the numerator, the twos join the
    // binary exponent.
    f.numerator = mantissa * kPowersOfFive[static_cast<std::size_t>(fives)];
    const int twos = binary_exponent + fives;
    if (twos >= 0) {
      f.numerator <<= twos;
    } else {
      f.denominator <<= -twos;
    }
  } else {
    f.numerator = mantissa;
    f.denominator = kPowersOfTen[static_cast<std::size_t>(-fives)];
    if (binary_exponent >= 0) {
      f.numerator <<= binary_exponent;
    } else {
      f.denominator <<= -binary_exponent;
    }
  }
  return f;
}

// The 15 digits of a magnitude from kSmallestExact to below kBeyondExact,
// rounded as the C library's "%.14e" rounds them: to nearest on the exact
// binary value, an exact half to the even digit.
Significand ExactSignificand(double magnitude) {
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const std::uint64_t mantissa =
      (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int binary_exponent = static_cast<int>((bits >> 52) & 0x7FF) - 1075;
  // floor(log10(2) * the power of two of the leading bit): the exponent or
  // one below it; the loop puts it right.
  int exponent = ((binary_exponent + 52) * 78913) >> 18;
  Fraction f;
  Wide whole = 0;
  for (;;) {
    f = Scaled(mantissa, binary_exponent, exponent);
    whole = f.numerator / f.denominator;
    if (whole >= kTenTo15) {
      ++exponent;
    } else if (whole < kTenTo14) {
      --exponent;
    } else {
      break;
    }
  }
  const Wide rest = f.numerator - whole * f.denominator;
  const Wide above = f.denominator - rest;
  if (rest > above || (rest == above && (whole & 1) != 0)) ++whole;
  Significand s{static_cast<std::uint64_t>(whole), exponent};
  if (s.digits == kTenTo15) {
    s.digits = kTenTo14;
    ++s.exponent;
  }
  return s;
}

// The same from the C library, for magnitudes no download time reaches.
Significand LibrarySignificand(double magnitude) {
  char form[64];
  std::snprintf(form, sizeof form, "%.*e", kSignificantDigits - 1, magnitude);
  // form is "d.dddddddddddddde[+-]x..."
  Significand s;
  s.digits = static_cast<std::uint64_t>(form[0] - '0');
  for (int i = 2; i < kSignificantDigits + 1; ++i) {
    s.digits = s.digits * 10 + static_cast<std::uint64_t>(form[i] - '0');
  }
  s.exponent = std::atoi(form + kSignificantDigits + 2);
  return s;
}

// Appends the decimal digits of `value`, without leading zeros.
void AppendDigits(std::string& out, std::uint64_t value) {
  char digits[20];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) out.push_back(digits[--count]);
}

// The magnitude of `value` in units of 10^-decimals, as decimal digits
// without leading zeros (empty for zero), rounded half away from zero on
// the value's 15-digit decimal form.
std::string ScaledDigits(double magnitude, int decimals) {
  std::string digits;
  if (magnitude < kSmallestExact) return digits;
  const Significand s = magnitude < kBeyondExact
                            ? ExactSignificand(magnitude)
                            : LibrarySignificand(magnitude);
  // Digits with weight 10^-decimals or more are kept; the next one decides.
  const int kept = s.exponent + decimals + 1;
  if (kept < 0) return digits;
  if (kept >= kSignificantDigits) {
    AppendDigits(digits, s.digits);
    digits.append(static_cast<std::size_t>(kept - kSignificantDigits), '0');
    return digits;
  }
  const std::uint64_t unit =
      kPowersOfTen[static_cast<std::size_t>(kSignificantDigits - kept)];
  const std::uint64_t units = (s.digits + unit / 2) / unit;
  if (units != 0) AppendDigits(digits, units);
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
