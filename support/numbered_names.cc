#include "support/numbered_names.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "support/ascii.h"
#include "support/dir_listing.h"
#include "support/short_text.h"
#include "support/text.h"

namespace toval::numbered_names {
namespace {

// NumberOf for a name of another form than digits alone: its part before
// the "." read as TextInt reads it. Kept out of line, so that the digits'
// path needs no room for a Text.
[[gnu::noinline]] std::int16_t NumberOfText(std::string_view name) {
  const std::string_view stem = name.substr(0, name.find('.'));
  if (stem.empty()) return 0;
  // Nothing but blanks, a sign, "$" or a digit begins a number.
  if (std::string_view("0123456789+-$ ").find(stem.front()) ==
      std::string_view::npos) {
    return 0;
  }
  return text::TextInt(Text(stem));
}

}  // namespace

// Most names are digits alone, read here in one pass without a Text: up to
// nine digits stay below TextInt's limit, and as there the low 16 bits are
// the number.
std::int16_t NumberOf(std::string_view name) {
  const char* const first = name.data();
  const char* const end = first + std::min<std::size_t>(name.size(), 10);
  const char* at = first;
  std::uint32_t digits = 0;
  for (; at != end; ++at) {
    const auto digit = static_cast<std::uint32_t>(
        static_cast<unsigned char>(*at) - static_cast<unsigned char>('0'));
    if (digit > 9) break;
    digits = digits * 10 + digit;
  }
  const auto length = static_cast<std::size_t>(at - first);
  if (length > 0 && length < 10 && (length == name.size() || *at == '.')) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(digits));
  }
  return NumberOfText(name);
}

NumberScan::NumberScan(const std::vector<std::string>& patterns) {
  matchers_.reserve(patterns.size());
  for (const std::string& pattern : patterns) matchers_.emplace_back(pattern);
  digit_stems_ = matchers_.front().TakesAnyStemOfWordEnding();
  if (!digit_stems_) return;
  const std::string& ending = matchers_.front().ending();
  std::array<char, 4> lowered{};
  std::array<char, 4> case_bits{};
  for (std::size_t i = 0; i < 4; ++i) {
    lowered[i] = ascii::Lower(ending[i]);
    case_bits[i] = ascii::IsLetter(ending[i]) ? '\x20' : '\0';
  }
  std::memcpy(&lowered_ending_, lowered.data(), 4);
  std::memcpy(&ending_case_bits_, case_bits.data(), 4);
}

void NumberScan::Raise(std::int16_t number) {
  highest_ = number;
  highest_key_ = 0;
  int rest = number;
  for (int shift = 0; shift < 64; shift += 8, rest /= 10) {
    highest_key_ |= static_cast<std::uint64_t>(rest % 10) << shift;
  }
  highest_names_.clear();
}

void NumberScan::TakeOther(std::string_view name) {
  std::size_t which = 0;
  while (which < matchers_.size() && !matchers_[which].Matches(name)) ++which;
  if (which == 0) {
    Offer(NumberOf(name), name);
  } else if (which < matchers_.size()) {
    others_.emplace_back(which, name);
  }
}

}  // namespace toval::numbered_names
