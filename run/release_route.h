// Which area a release is announced in, by its file echo: EXCLUDE first,
// then the first ROUTE whose mask matches, else AREANAME.
#pragma once

#include <string_view>

#include "core/run_state.h"

namespace toval::release_route {

struct AreaChoice {
  // Not announced at all: an EXCLUDE mask matches the file echo.
  bool excluded = false;
  // The ROUTE that takes the release, within the settings; null for the
  // area of AREANAME (and when excluded).
  const Route* route = nullptr;
};

// The area for a release of `file_echo`; masks match as TICAREA's do
// ("*" and "?", letters in any case).
AreaChoice ChooseArea(const Settings& settings, std::string_view file_echo);

}  // namespace toval::release_route
