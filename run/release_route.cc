#include "run/release_route.h"

#include <string>
#include <string_view>
#include <vector>

#include "announce/tic_link.h"

namespace toval::release_route {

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
      choice.route = &route;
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
