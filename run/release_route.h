// Which area a release is announced in, by its file echo: EXCLUDE first,
// then the first ROUTE whose mask matches, else AREANAME.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/run_state.h"

namespace toval::release_route {

struct AreaChoice {
  // Not announced at all: an EXCLUDE mask matches the file echo.
  bool excluded = false;
  // The ROUTE that takes the release, within the settings; null for the
  // area of AREANAME (and when excluded). In packet mode, of the routes
  // (and AREANAME) that write one area line, the first: one area, one
  // route.
  const Route* route = nullptr;
};

// The area for a release of `file_echo`; masks match as TICAREA's do
// ("*" and "?", letters in any case).
AreaChoice ChooseArea(const Settings& settings, std::string_view file_echo);

// The directories, as written, that the routes' stored messages go into,
// in the order of the ROUTE lines; none in packet mode, where every area's
// messages go into the one packet.
std::vector<std::string> RouteDirectories(const Settings& settings);

}  // namespace toval::release_route
