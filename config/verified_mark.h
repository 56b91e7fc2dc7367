// The verified mark: the time of day of the configuration file's stamp,
// 00:00:00 verified, anything else a check due.
#pragma once

#include "platform/file.h"
#include "support/short_text.h"

namespace toval::config {

// Writes 00:00:00 (true) or 03:02:03 (false) as the time of day of the
// file `config_path`, keeping its date. A file that cannot be opened raises
// FatalEnd.
void SetVerifiedMark(const ShortText<80>& config_path, bool verified);

// True when the open file's stamp holds the verified mark; a stamp that
// cannot be read does not (it proves nothing, so the values are checked).
bool HoldsVerifiedMark(platform::File& file);

// True when a check of `config_path` is due, the verified mark then already
// written; false when the file held the mark when it was read
// (`verified_when_read`, HoldsVerifiedMark of the file the values came
// from: the file is not opened again to look).
bool CheckPending(const ShortText<80>& config_path, bool verified_when_read);

}  // namespace toval::config
