// The check of the configuration values.
#pragma once

#include <string>
#include <vector>

#include "core/run_state.h"

namespace toval::config {

enum class PathKind { kFile, kDirectory };

// What a probe may leave behind: a run creates the missing log file empty,
// which its check leaves as its one trace; --check only asks whether the
// file could be created.
enum class Probing { kCreate, kLookOnly };

// True when the path can serve as its kind: a file path holds a "." and can
// be opened or created (created empty when missing, unless only looking); a
// directory path names an existing entry.
bool ProbePath(PathKind kind, const Text& path,
               Probing probing = Probing::kCreate);

// A check that failed: its message, and the value and reason behind it.
struct CheckFailure {
  std::string message;
  std::string detail;
};

// Every check that the settings fail, in the order a run checks them, the
// PACKET rule and the DONE and KEEPTIC rules first, then whether this user may
// use the paths that pass as a run uses them (write OUTPUT and the log, read
// INBOUND and SDN_DIR); empty when they pass. Creates nothing.
std::vector<CheckFailure> FailedChecks(const Settings& settings);

// The PACKET, DONE and KEEPTIC rules on every run, then the values in
// order when the mark is missing. Returns only when the configuration is
// acceptable; raises FatalEnd with the first rule it fails and why.
void CheckConfig(const Settings& settings);

}  // namespace toval::config
