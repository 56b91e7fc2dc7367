// Settling which configuration file the run reads.
#pragma once

#include <string>
#include <vector>

#include "support/short_text.h"

namespace toval::config {

// Sets `config_path` from the /C switch of the command line `arguments`,
// the current directory or the PATH search. Ends the run: exit 10 when the
// default file is found nowhere, FatalEnd when a /C file is not found.
void ResolveConfigPath(const std::vector<std::string>& arguments,
                       ShortText<80>& config_path);

// Examines the first command-line argument (/C name).
void ApplyConfigSwitch(const std::vector<std::string>& arguments,
                       ShortText<80>& config_path);

// Gives true and replaces `path` with the full path or PATH candidate that
// exists; gives false and leaves it unchanged otherwise.
bool LocateConfig(ShortText<80>& path);

}  // namespace toval::config
