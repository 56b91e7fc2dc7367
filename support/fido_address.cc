/*
 * Reads addresses from the front of a view: each Take helper removes what it accepted and leaves
 * the text alone when it fails. Parse chains them in the order of the written form, and ParseLink
 * cuts its value into words and gives the first to Parse.
 */
#include "support/fido_address.h"

namespace toval::fido_address {
namespace {

constexpr std::size_t kMaxDigits = 5;
constexpr std::uint32_t kLargest = 65535;
constexpr std::size_t kMaxDomain = 36;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Takes the number at the front of `text`; false when none stands there.
bool TakeNumber(std::string_view& text, std::uint16_t& number) {
  std::size_t digits = 0;
  std::uint32_t value = 0;
  while (digits < text.size() && IsDigit(text[digits])) {
    // Leading zeros count as digits, so "000002" is refused. Five digits reach 99999 at most,
    // which fits 32 bits, so the range test can wait until after the loop.
    if (++digits > kMaxDigits) return false;
    value = value * 10 + static_cast<std::uint32_t>(text[digits - 1] - '0');
  }
  if (digits == 0 || value > kLargest) return false;
  number = static_cast<std::uint16_t>(value);
  text.remove_prefix(digits);
  return true;
}

bool TakeMark(std::string_view& text, char mark) {
  if (text.empty() || text.front() != mark) return false;
  text.remove_prefix(1);
  return true;
}

bool IsDomain(std::string_view text) {
  if (text.empty() || text.size() > kMaxDomain) return false;
  for (const char c : text) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && !IsDigit(c) && c != '-' && c != '_' && c != '.') {
      return false;
    }
  }
  return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view NextWord(std::string_view& text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  std::size_t end = 0;
  while (end < text.size() && !IsBlank(text[end])) ++end;
  const std::string_view word = text.substr(0, end);
  text.remove_prefix(end);
  return word;
}

}  // namespace

bool ParseLink(std::string_view link, Address& address,
               std::string_view& password) {
  const std::string_view address_text = NextWord(link);
  // A view into the caller's text, set even when the result is false; `address` too may be filled
  // although the password is missing.
  password = NextWord(link);
  return Parse(address_text, address) && !password.empty() &&
         NextWord(link).empty();
}

bool Parse(std::string_view text, Address& address) {
  // Filled apart from `address`, so a failure halfway leaves the caller's value unchanged.
  Address parsed;
  if (!TakeNumber(text, parsed.zone) || parsed.zone == 0 ||
      !TakeMark(text, ':') || !TakeNumber(text, parsed.net) ||
      !TakeMark(text, '/') || !TakeNumber(text, parsed.node)) {
    return false;
  }
  // Without a "." the point stays 0; with one, a number must follow.
  if (TakeMark(text, '.') && !TakeNumber(text, parsed.point)) return false;
  if (TakeMark(text, '@')) {
    if (!IsDomain(text)) return false;
    text = std::string_view();
  }
  if (!text.empty()) return false;
  address = parsed;
  return true;
}

}  // namespace toval::fido_address
