// The answer to --check: the configuration read as a run reads it, each
// keyword line with what it stored, a warning for each line a run ignores,
// and the verdict of every check of the values, with nothing written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/config_keywords.h"
#include "core/run_state.h"
#include "platform/dir_cache.h"

namespace toval::config {

// The console line (without its end) for line `number` of the file: the
// keyword and the value it stored, or a warning; empty for a blank line or
// a comment.
std::string ReviewLine(std::uint32_t number, const LineEffect& effect);

// Reads the configuration that the command line `arguments` name, prints a
// line for each of its keyword and ignored lines, runs every check of the
// values whatever the verified mark says and prints each failure and the
// verdict. Writes no file and leaves every time stamp alone (the caller
// keeps a fatal report from marking the file). Returns when the values
// pass; ends the run with 100 when not. The run's `listings` answer
// whether SDN_DIR can be entered.
void ReviewConfig(const std::vector<std::string>& arguments, Settings& settings,
                  const platform::RunListings& listings);

// The check of a preview, whose configuration the caller has read: every
// check of the values, whatever the verified mark says, as ReviewConfig
// runs them. Prints nothing when they pass; else the failures and the
// verdict as ReviewConfig prints them, and ends the run with 100. Writes
// no file and leaves every time stamp alone.
void CheckForPreview(const Settings& settings,
                     const platform::RunListings& listings);

}  // namespace toval::config
