// The verified mark: the time of day of the configuration file's stamp,
// 00:00:00 verified, anything else a check due.
#pragma once

#include "support/short_text.h"

namespace toval::config {

// Writes 00:00:00 (true) or 03:02:03 (false) as the time of day of the
// file `config_path`, keeping its date. A file that cannot be opened raises
// FatalEnd.
void SetVerifiedMark(const ShortText<80>& config_path, bool verified);

// True when a check of `config_path` is due, the verified mark then already
// written; false when the mark was found.
bool CheckPending(const ShortText<80>& config_path);

}  // namespace toval::config
