// The numbers that stored messages' names ("N.MSG") hold, read from the
// names of a directory without a system call.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/dir_listing.h"

namespace toval::numbered_names {

// The number of a message's name: its part before the "." read as
// text::TextInt reads it (the low 16 bits of its digits).
std::int16_t NumberOf(std::string_view name);

// What one read of a directory's names tells of their numbers. Of the names
// the first pattern takes ("*.MSG"), the highest positive number and every
// name holding it; of the names one of the other patterns takes first,
// each name with the index of that pattern. Patterns take DOS names only,
// as a search does. Take is asked of every name of a large directory: a
// name of digits alone before a four-byte ending that the first pattern
// takes with any stem is numbered inline, without a call.
class NumberScan {
 public:
  // `patterns`: at least one; names without a directory ("*.MSG").
  explicit NumberScan(const std::vector<std::string>& patterns);

  void Take(std::string_view name) {
    if (IsDigitNameLength(name)) {
      const std::size_t stem = name.size() - 4;
      std::uint32_t digits = 0;
      std::size_t at = 0;
      for (; at < stem; ++at) {
        const auto digit = static_cast<std::uint32_t>(
            static_cast<unsigned char>(name[at]) - unsigned{'0'});
        if (digit > 9) break;
        digits = digits * 10 + digit;
      }
      if (at == stem) {
        // Below the highest, which is below 32768, no stem wraps round.
        if (digits < static_cast<std::uint32_t>(highest_)) return;
        return Offer(NumberOfDigits(digits), name);
      }
    }
    TakeOther(name);
  }

  // Take for a name that eight readable bytes precede, such as one in a
  // record of the system's directory buffer behind the record's header:
  // the stem's digits are read as one word with the bytes before them.
  void TakeAfterHeader(std::string_view name) {
    if constexpr (std::endian::native == std::endian::little) {
      if (IsDigitNameLength(name)) {
        std::uint64_t digits = 0;
        if (!StemDigits(name, digits)) return TakeOther(name);
        // Most names are below the highest: their digits are compared
        // in order, most significant first, and need not be joined.
        if (__builtin_bswap64(digits) < highest_key_) return;
        return Offer(NumberOfDigits(JoinDigits(digits)), name);
      }
      return TakeOther(name);
    } else {
      Take(name);
    }
  }

  // The patterns, in the order given.
  const std::vector<dir_listing::NameMatcher>& matchers() const {
    return matchers_;
  }
  // The highest positive number of the first pattern's names, or 0.
  std::int16_t highest() const { return highest_; }
  // The names numbered highest(), in the order taken.
  const std::vector<std::string>& highest_names() const {
    return highest_names_;
  }
  // The names another pattern took first, with that pattern's index.
  const std::vector<std::pair<std::size_t, std::string>>& others() const {
    return others_;
  }

 private:
  // Eight digits and the ending: the longest DOS name of digits alone.
  static constexpr std::size_t kLongestDigitName = 12;

  // Whether `name` may be digits alone before the first pattern's ending.
  bool IsDigitNameLength(std::string_view name) const {
    if (!digit_stems_ || name.size() <= 4 || name.size() > kLongestDigitName) {
      return false;
    }
    std::uint32_t tail = 0;
    std::memcpy(&tail, name.data() + name.size() - 4, sizeof tail);
    return (tail | ending_case_bits_) == lowered_ending_;
  }

  // For a name of IsDigitNameLength: whether its stem is digits alone,
  // with `digits` the eight digits of its number, most significant first
  // in memory: the eight bytes before the ending hold the stem in their
  // highest bytes, and the bytes below it are taken as leading zeros.
  static bool StemDigits(std::string_view name, std::uint64_t& digits) {
    constexpr std::uint64_t kZeros = 0x3030303030303030u;
    constexpr std::uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0u;
    constexpr std::uint64_t kSixes = 0x0606060606060606u;
    std::uint64_t word = 0;
    std::memcpy(&word, name.data() + name.size() - 12, sizeof word);
    const std::size_t stem = name.size() - 4;
    // Each digit becomes its value; anything else has a high nibble set or
    // a value above 9, which adding 6 carries into the high nibble.
    word = (word ^ kZeros) & (~std::uint64_t{0} << (8 * (8 - stem)));
    digits = word;
    return ((word | (word + kSixes)) & kHighNibbles) == 0;
  }

  // The number of the eight digits of StemDigits: joined in pairs, fours
  // and eight.
  static std::uint64_t JoinDigits(std::uint64_t digits) {
    digits = (digits * 10 + (digits >> 8)) & 0x00FF00FF00FF00FFu;
    digits = (digits * 100 + (digits >> 16)) & 0x0000FFFF0000FFFFu;
    return (digits * 10000 + (digits >> 32)) & 0xFFFFFFFFu;
  }

  // As NumberOf takes the low 16 bits of up to nine digits.
  static std::int16_t NumberOfDigits(std::uint64_t digits) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(digits));
  }

  void Offer(std::int16_t number, std::string_view name) {
    if (number <= 0 || number < highest_) return;
    if (number > highest_) Raise(number);
    highest_names_.emplace_back(name);
  }
  void Raise(std::int16_t number);
  void TakeOther(std::string_view name);

  std::vector<dir_listing::NameMatcher> matchers_;
  bool digit_stems_;  // the first pattern takes any stem of its ending
  // Its ending, in lower case, and the case bit of each letter of it.
  std::uint32_t lowered_ending_ = 0;
  std::uint32_t ending_case_bits_ = 0;
  std::int16_t highest_ = 0;
  // The digits of highest_ as StemDigits gives them, in the order of the
  // bytes swapped: compared as numbers, they are in the order of theirs.
  std::uint64_t highest_key_ = 0;
  std::vector<std::string> highest_names_;
  std::vector<std::pair<std::size_t, std::string>> others_;
};

}  // namespace toval::numbered_names
