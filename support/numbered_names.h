// The numbers that stored messages' names ("N.MSG") hold, read from the
// names of a directory without a system call.
#pragma once

#include <cstddef>
#include <cstdint>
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
    if (digit_stems_ && name.size() > 4 &&
        name.size() <= kLongestDigitName &&
        matchers_.front().EndsWithWord(name)) {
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
        Offer(static_cast<std::int16_t>(static_cast<std::uint16_t>(digits)),
              name);
        return;
      }
    }
    TakeOther(name);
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

  void Offer(std::int16_t number, std::string_view name) {
    if (number <= 0 || number < highest_) return;
    if (number > highest_) Raise(number);
    highest_names_.emplace_back(name);
  }
  void Raise(std::int16_t number);
  void TakeOther(std::string_view name);

  std::vector<dir_listing::NameMatcher> matchers_;
  bool digit_stems_;  // the first pattern takes any stem of its ending
  std::int16_t highest_ = 0;
  std::vector<std::string> highest_names_;
  std::vector<std::pair<std::size_t, std::string>> others_;
};

}  // namespace toval::numbered_names
