#include "announce/tic_link.h"

#include "support/ascii.h"

namespace toval::announce {
namespace {

bool Carries(const Settings& settings, std::string_view area) {
  if (settings.tic_areas.empty()) return true;
  for (const ShortText<80>& mask : settings.tic_areas) {
    // The configuration keeps the blanks at a line's end; no tag has any.
    std::string_view trimmed = mask.view();
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
    if (AreaMatches(trimmed, area)) return true;
  }
  return false;
}

}  // namespace

bool AreaMatches(std::string_view mask, std::string_view area) {
  // Greedy, going back only to the last "*": linear in the tag for each
  // character of the mask, whatever the tag from the network holds.
  std::size_t m = 0, a = 0;
  std::size_t star = std::string_view::npos, star_area = 0;
  while (a < area.size()) {
    if (m < mask.size() && mask[m] == '*') {
      star = m++;
      star_area = a;
    } else if (m < mask.size() &&
               (mask[m] == '?' ||
                ascii::Upper(mask[m]) == ascii::Upper(area[a]))) {
      ++m;
      ++a;
    } else if (star != std::string_view::npos) {
      m = star + 1;
      a = ++star_area;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

LinkVerdict VerdictOf(const Settings& settings, const TicFile& tic) {
  fido_address::Address from;
  if (!tic.has_from || !fido_address::Parse(tic.from, from)) {
    return LinkVerdict::kUnknownLink;
  }
  bool known = false;
  for (const ShortText<80>& link : settings.tic_links) {
    fido_address::Address address;
    std::string_view password;
    if (!fido_address::ParseLink(link.view(), address, password) ||
        address != from) {
      continue;
    }
    known = true;
    if (tic.has_password && ascii::SameIgnoringCase(tic.password, password)) {
      return Carries(settings, tic.area) ? LinkVerdict::kTaken
                                         : LinkVerdict::kAreaNotCarried;
    }
  }
  return known ? LinkVerdict::kWrongPassword : LinkVerdict::kUnknownLink;
}

}  // namespace toval::announce
