#include "run/release_route.h"

#include <string>
#include <string_view>
#include <vector>

#include "announce/tic_link.h"
#include "fidonet/message.h"
#include "support/ascii.h"

namespace toval::release_route {
namespace {

// The area line the messages of `route` (null: AREANAME's area) carry.
std::string AreaLineOf(const Settings& settings, const Route* route) {
  fidonet::Message message;
  message.area = settings.area_line;
  message.route = route;
  return fidonet::AreaLineText(message);
}

// In the one packet an area is its area line, its tag in any case as a
// tosser takes it: a route whose line AREANAME or an earlier route writes
// as well gives that one, so that a digest, kept per route, is one per
// area. Stored messages stay with their route, whose directory is its own.
const Route* FirstOfItsArea(const Settings& settings, const Route& route) {
  if (settings.output_mode != OutputMode::kPacket) return &route;
  const std::string line = AreaLineOf(settings, &route);
  if (settings.have_area &&
      ascii::SameIgnoringCase(AreaLineOf(settings, nullptr), line)) {
    return nullptr;
  }
  for (const Route& earlier : settings.routes) {
    if (ascii::SameIgnoringCase(AreaLineOf(settings, &earlier), line)) {
      return &earlier;
    }
  }
  return &route;
}

}  // namespace

AreaChoice ChooseArea(const Settings& settings, std::string_view file_echo) {
  AreaChoice choice;
  for (const ShortText<80>& mask : settings.excludes) {
    if (announce::AreaMatches(mask.view(), file_echo)) {
      choice.excluded = true;
      return choice;
    }
  }
  for (const Route& route : settings.routes) {
    if (announce::AreaMatches(route.mask.view(), file_echo)) {
      choice.route = FirstOfItsArea(settings, route);
      return choice;
    }
  }
  return choice;
}

std::vector<std::string> RouteDirectories(const Settings& settings) {
  std::vector<std::string> dirs;
  if (settings.output_mode == OutputMode::kPacket) return dirs;
  for (const Route& route : settings.routes) dirs.push_back(route.dir.str());
  return dirs;
}

}  // namespace toval::release_route
