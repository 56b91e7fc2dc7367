#include "run/release_route.h"

#include <string_view>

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

}  // namespace toval::release_route
