// The DOS wildcard matcher and the 8.3 name filter: the input is a pattern
// and a name, split at the first NUL.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "support/dir_listing.h"
#include "support/dos_name.h"

namespace {

using toval::dos_name::IsDosName;
using toval::dos_name::MatchesPattern;
using toval::fuzz::Require;

// Changes ASCII letters only, whatever the locale; bytes from 0x80 up stay as they are.
std::string AsciiCase(std::string_view text, bool upper) {
  std::string result(text);
  for (char& c : result) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return result;
}

bool HasForbidden(std::string_view name) {
  for (const char c : name) {
    // Where char is signed, a byte from 0x80 up would be negative and wrongly count as a control
    // character.
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20) return true;
    if (std::string_view("\"*+,/:;<=>?[\\]|").find(c) !=
        std::string_view::npos) {
      return true;
    }
  }
  return false;
}

// Checks one direction only: a name that IsDosName accepts must keep the 8.3 rules below. For a
// refused name just the indifference to case is checked.
void CheckName(std::string_view name) {
  const bool valid = IsDosName(name);
  Require(valid == IsDosName(AsciiCase(name, true)), "name case ignored");
  // The two directory entries are let through here because their dots would break the rules that
  // follow.
  if (valid && name != "." && name != "..") {
    Require(name.size() <= 12, "a valid name has at most 12 characters");
    Require(!HasForbidden(name), "a valid name has no forbidden character");
    const std::size_t dot = name.find('.');
    Require(dot == std::string_view::npos ||
                name.find('.', dot + 1) == std::string_view::npos,
            "a valid name has at most one dot");
    // Without a dot, `dot` is npos, which equals name.size() - 1 only when the size is 0 and the
    // subtraction wraps; so this also requires that an empty name is never valid.
    Require(dot != 0 && dot != name.size() - 1, "no empty name or extension");
    // The dot's index is the length of the part before it: 8 in ABCDEFGH.TXT.
    Require(dot == std::string_view::npos ? name.size() <= 8 : dot <= 8,
            "a name field of at most 8");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // Without a NUL the whole input is the pattern and the name is empty; any NUL after the first
  // stays in the name.
  const std::size_t split = input.find('\0');
  const std::string_view pattern = input.substr(0, split);
  const std::string_view name = split == std::string_view::npos
                                    ? std::string_view()
                                    : input.substr(split + 1);
  CheckName(pattern);
  CheckName(name);
  const bool match = MatchesPattern(pattern, name);
  // MatchesPattern does not apply the name rule itself, so the expected result joins it with
  // IsDosName.
  Require(toval::dos_name::DosPattern(pattern).MatchesDosName(name) ==
              (match && IsDosName(name)),
          "a prepared pattern agrees with the matcher and the name rule");
  Require(toval::dir_listing::NameMatcher(pattern).Matches(name) ==
              (match && IsDosName(name)),
          "a search's matcher agrees with the matcher and the name rule");
  Require(MatchesPattern(name, name) && MatchesPattern(pattern, pattern),
          "everything matches itself");
  Require(MatchesPattern("*.*", name), "*.* matches every name");
  // Name and pattern are changed one at a time, so that a matcher folding the case of only one
  // side is caught.
  Require(match == MatchesPattern(pattern, AsciiCase(name, true)) &&
              match == MatchesPattern(AsciiCase(pattern, false), name),
          "matching ignores ASCII case");
  if (pattern.find_first_of("*?") == std::string_view::npos &&
      IsDosName(pattern) && IsDosName(name)) {
    // For example, 2.msg and 2.MSG both become 2.MSG and must match.
    Require(match == (AsciiCase(pattern, true) == AsciiCase(name, true)),
            "a plain pattern matches only its own name");
  }
  return 0;
}
