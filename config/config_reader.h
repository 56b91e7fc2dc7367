// Reading the keyword file into the settings.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "config/config_keywords.h"
#include "core/run_state.h"

namespace toval::config {

// Told of every line read: its number in the file (from 1) and what it did.
using LineNote =
    std::function<void(std::uint32_t number, const LineEffect& effect)>;

// Locates the file that the command line `arguments` name, shows which one
// is read, reads its keyword lines into the settings, telling `note` (when
// given) of each, and derives the area line. A file that cannot be found or
// opened ends the run.
void ReadConfigFile(const std::vector<std::string>& arguments,
                    Settings& settings, const LineNote& note);

}  // namespace toval::config
